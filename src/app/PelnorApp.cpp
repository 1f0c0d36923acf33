#include "app/PelnorApp.h"

#include <new>

#include "app/MainFrame.h"
#include "cli/ProfilePorts.h"
#include "comm/PortMap.h"
#include "dialogs/DesktopSettings.h"
#include "dialogs/StartupWindow.h"
#include "dialogs/SysEnvDlg.h"
#include "profile/Profile.h"
#include "res/UiMessages.h"
#include "ui/DisplayFonts.h"
#include "ui/JapaneseUi.h"
#include "ui/QtText.h"
#include "ui/ToolbarIcons.h"
#include "ui/UiPrompts.h"

namespace pelnor {

CPelnorApp::CPelnorApp(QStringList arguments, std::string profilePath)
    : m_arguments(std::move(arguments)),
      m_profilePath(std::move(profilePath)),
      m_pProfile(std::make_unique<CProfile>()),
      m_pPorts(std::make_unique<CPortMap>()) {}

CPelnorApp::~CPelnorApp() {
    m_pMainFrame.reset();
}

QString CPelnorApp::CommandLineFile() const {
    for (qsizetype i = 1; i < m_arguments.size(); ++i)
        if (!m_arguments[i].isEmpty()) return m_arguments[i];
    return {};
}

namespace {

void TellProfileNotRead(const CProfile& profile) {
    const FixedText* pWhy = &ui::kProfileUnreadable;
    if (profile.LastLoadProblem() == CProfile::LoadProblem::NotRegular)
        pWhy = &ui::kProfileNotRegular;
    else if (profile.LastLoadProblem() == CProfile::LoadProblem::TooLarge)
        pWhy = &ui::kProfileTooLarge;
    ShowMessageBox(nullptr, Format(ui::kProfileNotRead, profile.Path().c_str(), pWhy->utf8),
                   MsgIcon::Information, PromptButtons::Ok);
}

}  // namespace

bool CPelnorApp::InitInstance() {
    const QString file = CommandLineFile();
    AllowStartupWindow(true);
    InstallQtJapaneseTranslations();
    UseJapaneseUiFont();

    // The profile: fonts, then the system environment.
    if (!m_pProfile->Load(m_profilePath.empty() ? CProfile::DefaultPath() : m_profilePath))
        TellProfileNotRead(*m_pProfile);
    LoadDisplayFonts(*m_pProfile);
    const SysEnvSettings settings = ReadSysEnvSettings(*m_pProfile);
    ApplySysEnvSettings(settings);
    // Automatic run only for a file named at start; automatic end only with it.
    AutoRunState& autoRun = TheDesktopSettings().autoRun;
    autoRun.bAutoRun = settings.bAutoRun && !file.isEmpty();
    autoRun.autoEnd =
        autoRun.bAutoRun && settings.bAutoEnd ? AutoEndState::Armed : AutoEndState::Off;
    LoadPortMap(*m_pPorts, *m_pProfile);

    try {
        m_pMainFrame = std::make_unique<CMainFrame>(*m_pProfile, *m_pPorts);
    } catch (const std::bad_alloc&) {  // the work areas of the engine could not be had
        ShowMessageBox(nullptr, Text(ui::kNoMemory), MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    m_pMainFrame->setWindowIcon(ApplicationIcon());
    m_pMainFrame->ShowPlaced();

    // The first window is the sequence window; its first showing builds the
    // send-data, receive-data and log windows and, for an automatic run, posts Run.
    if (!OpenDocumentFile(file)) return false;
    return true;
}

CChildFrame* CPelnorApp::OpenDocumentFile(const QString& name) {
    return m_pMainFrame->OpenDocumentFile(name);
}

}  // namespace pelnor
