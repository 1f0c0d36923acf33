// The key scheme: the accelerators of the chosen table as actions of the
// frame, the keys named in the menu items and tool tips, the choice in the
// options menu, kept in the profile.
#include <QActionGroup>
#include <QMenu>

#include "app/MainFrame.h"
#include "exec/SeqEngine.h"
#include "profile/Profile.h"
#include "res/DebugMessages.h"
#include "res/TimelineMessages.h"
#include "res/UiMessages.h"
#include "ui/Accelerators.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"

namespace pelnor {

namespace {

constexpr char kKeySection[] = "Keys";
constexpr char kSchemeKey[] = "Scheme";
const char* const kMenuTextProperty = "menuText";  // an item's text as built, its key after a tab

}  // namespace

void CMainFrame::CreateActions() {
    const int nStored = m_profile.GetInt(kKeySection, kSchemeKey, 0);
    SetKeyScheme(nStored == static_cast<int>(KeyScheme::Ide) ? KeyScheme::Ide : KeyScheme::Classic);
}

void CMainFrame::ApplyKeyScheme() {
    // The accelerators: always enabled actions; the command itself decides
    // whether it may run.
    for (QAction* action : m_keyActions) {
        removeAction(action);
        action->deleteLater();
    }
    m_keyActions.clear();
    for (const Accelerator& a : Accelerators()) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(a.key));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(a.nCommand);
        const int nCommand = a.nCommand;
        connect(action, &QAction::triggered, this, [this, nCommand] { ExecuteCommand(nCommand); });
        addAction(action);
        m_keyActions.push_back(action);
    }
    // Menu items name their key after a tab: the classic texts as they are,
    // the other scheme's keys where it differs.
    for (auto& [nCommand, action] : m_actions) {
        QString text = action->property(kMenuTextProperty).toString();
        if (text.isEmpty()) {
            if (!action->text().contains(QLatin1Char('\t'))) continue;
            text = action->text();
            action->setProperty(kMenuTextProperty, text);
        }
        const QString key = KeyText(nCommand);
        if (CurrentKeyScheme() != KeyScheme::Classic)
            text = text.section(QLatin1Char('\t'), 0, 0) +
                   (key.isEmpty() ? QString() : QLatin1Char('\t') + key);
        action->setText(text);
    }
}

QMenu* CMainFrame::BuildKeySchemeMenu() {
    QMenu* menu = NewMenu(ui::kItemKeyScheme);
    auto* group = new QActionGroup(menu);
    const std::pair<int, const FixedText*> choices[] = {
        {cmd::KeySchemeClassic, &ui::kItemKeyClassic}, {cmd::KeySchemeIde, &ui::kItemKeyIde}};
    for (const auto& [nCommand, pText] : choices) {
        QAction* action = AddMenuItem(menu, nCommand, *pText);
        action->setCheckable(true);
        action->setActionGroup(group);
    }
    m_handlers[cmd::KeySchemeClassic] = [this] { ChooseKeyScheme(0); };
    m_handlers[cmd::KeySchemeIde] = [this] { ChooseKeyScheme(1); };
    return menu;
}

void CMainFrame::ChooseKeyScheme(int nScheme) {
    SetKeyScheme(nScheme == 1 ? KeyScheme::Ide : KeyScheme::Classic);
    m_profile.WriteInt(kKeySection, kSchemeKey, nScheme);
    ApplyKeyScheme();
}

QString CMainFrame::ToolTipText(int nCommand) const {
    const bool bClassic = CurrentKeyScheme() == KeyScheme::Classic;
    auto withKey = [](const FixedText& label, int nKeyCommand) {
        const QString key = KeyText(nKeyCommand);
        if (key.isEmpty()) return Text(label);
        return Format(ui::kToolKey, Text(label).toUtf8().constData(), key.toUtf8().constData());
    };
    if (nCommand == cmd::Run) return bClassic ? Text(ui::kRunTip) : withKey(ui::kRunText, nCommand);
    if (nCommand == cmd::Stop)
        return bClassic ? Text(ui::kStopTip) : withKey(ui::kStopText, nCommand);
    if (nCommand == cmd::DebugPause) return withKey(dbgmsg::kPauseText, nCommand);
    if (nCommand == cmd::Timeline) return Text(tl::kButtonTip);
    if (nCommand >= cmd::UserButton1 && nCommand <= cmd::UserButton9) {
        const int n = nCommand - cmd::UserButton1 + 1;
        const char* szLabel = m_pEngine->UserButtonLabel(n);
        if (!szLabel || !*szLabel) return {};
        const QString key = bClassic ? Format(ui::kUserButtonKey, n)
                                     : QStringLiteral(" (") + KeyText(nCommand) + QLatin1Char(')');
        return FromCp932(szLabel) + key;
    }
    return {};
}

}  // namespace pelnor
