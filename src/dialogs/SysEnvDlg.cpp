/*
 * Shows seven on/off settings as check boxes and moves them between three places: the profile, the
 * boxes and the running program's desktop settings. One key table drives both reading and writing,
 * so the two can't drift apart. The constructor reads the profile into m_stored and sets the boxes
 * from it; that copy is what a cancel compares against. On OK the boxes are read back, made
 * effective, written key by key, and a change of the top-most setting is signalled before the
 * dialog closes.
 */
#include "dialogs/SysEnvDlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/DesktopSettings.h"
#include "profile/Profile.h"
#include "res/HelpMessages.h"
#include "ui/ProfileWriteWarning.h"
#include "ui/ToolbarIcons.h"

namespace pelnor {

namespace {

QString Qs(const FixedText& text) {
    return QString::fromUtf8(text.utf8);
}

// The seven keys in the order they are read and written, with their defaults.
struct SysEnvKey {
    const char* name;
    // A pointer to member, so that the loops over the table can read or set the matching field
    // without naming it.
    bool SysEnvSettings::*member;
    int nDefault;
};
// The defaults repeat the member initialisers of SysEnvSettings; change both together, or a fresh
// struct and an empty profile will disagree.
constexpr SysEnvKey kKeys[] = {
    {"TopMost", &SysEnvSettings::bTopMost, 0}, {"Comp", &SysEnvSettings::bComp, 1},
    {"Line", &SysEnvSettings::bLine, 1},       {"RunLine", &SysEnvSettings::bRunLine, 1},
    {"AutoRun", &SysEnvSettings::bAutoRun, 0}, {"AutoEnd", &SysEnvSettings::bAutoEnd, 0},
    {"UserB", &SysEnvSettings::bUserB, 0},
};

// Left margin in pixels that sets a note in from the check box it belongs to.
constexpr int kNoteIndent = 18;

QLabel* Note(const FixedText& text, QWidget* parent) {
    auto* label = new QLabel(Qs(text), parent);
    label->setContentsMargins(kNoteIndent, 0, 0, 0);
    return label;
}

}  // namespace

// Any non-zero number counts as on: a stored 5 reads as true and is written back as 1 at the next
// OK.
SysEnvSettings ReadSysEnvSettings(CProfile& profile) {
    SysEnvSettings settings;
    for (const SysEnvKey& key : kKeys)
        settings.*key.member = profile.GetInt(kSysEnvSection.utf8, key.name, key.nDefault) != 0;
    return settings;
}

// AutoRun and AutoEnd are not copied here; a change to them reaches the profile only. Three of the
// others go to the engine's part of the desktop settings, two to the desktop itself.
void ApplySysEnvSettings(const SysEnvSettings& settings) {
    DesktopSettings& desktop = TheDesktopSettings();
    desktop.bTopMost = settings.bTopMost;
    desktop.engine.bComp = settings.bComp;
    desktop.engine.bLine = settings.bLine;
    desktop.engine.bRunLine = settings.bRunLine;
    desktop.bUserB = settings.bUserB;
}

// The profile is kept by reference and written in accept, so it must outlive the dialog. With
// CustomizeWindowHint, only the hints named here apply, which leaves a title bar without a close
// button.
CSysEnvDlg::CSysEnvDlg(CProfile& profile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_profile(profile),
      m_stored(ReadSysEnvSettings(profile)) {
    setWindowTitle(Qs(kSysEnvTitle));

    m_chkTopMost = new QCheckBox(Qs(kSysEnvTopMost), this);
    m_chkComp = new QCheckBox(Qs(kSysEnvComp), this);
    m_chkLine = new QCheckBox(Qs(kSysEnvLine), this);
    m_pLineNote = Note(kSysEnvLineNote, this);
    m_chkRunLine = new QCheckBox(Qs(kSysEnvRunLine), this);
    m_chkAutoRun = new QCheckBox(Qs(kSysEnvAutoRun), this);
    m_chkAutoEnd = new QCheckBox(Qs(kSysEnvAutoEnd), this);
    m_pAutoEndNote = Note(kSysEnvAutoEndNote, this);
    m_chkUserB = new QCheckBox(Qs(kSysEnvUserB), this);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* boxes = new QVBoxLayout;
    // The list fixes the order from top to bottom; each note has to follow its own check box.
    for (QWidget* w : std::initializer_list<QWidget*>{m_chkTopMost, m_chkComp, m_chkLine,
                                                      m_pLineNote, m_chkRunLine, m_chkAutoRun,
                                                      m_chkAutoEnd, m_pAutoEndNote, m_chkUserB})
        boxes->addWidget(w);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(boxes, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* ok = new QPushButton(Qs(kSysEnvOk), this);
    auto* cancel = new QPushButton(Qs(kSysEnvCancel), this);
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(ok, &QPushButton::clicked, this, &CSysEnvDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSysEnvDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addSpacing(40);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(m_chkAutoRun, &QCheckBox::clicked, this, &CSysEnvDlg::OnAutoRunClicked);

    // The boxes are filled from m_stored rather than from the profile again, so an untouched
    // dialog compares equal in reject and closes without a question.
    m_chkTopMost->setChecked(m_stored.bTopMost);
    m_chkComp->setChecked(m_stored.bComp);
    m_chkLine->setChecked(m_stored.bLine);
    m_chkRunLine->setChecked(m_stored.bRunLine);
    m_chkAutoRun->setChecked(m_stored.bAutoRun);
    m_chkAutoEnd->setChecked(m_stored.bAutoEnd);
    m_chkUserB->setChecked(m_stored.bUserB);
}

int CSysEnvDlg::exec() {
    return QDialog::exec();
}

// Serves both accept and reject. A box left out here would give its field the struct's default,
// which OK would then store whatever the box showed.
SysEnvSettings CSysEnvDlg::BoxSettings() const {
    SysEnvSettings settings;
    settings.bTopMost = m_chkTopMost->isChecked();
    settings.bComp = m_chkComp->isChecked();
    settings.bLine = m_chkLine->isChecked();
    settings.bRunLine = m_chkRunLine->isChecked();
    settings.bAutoRun = m_chkAutoRun->isChecked();
    settings.bAutoEnd = m_chkAutoEnd->isChecked();
    settings.bUserB = m_chkUserB->isChecked();
    return settings;
}

// Only greys the automatic-end box and its note. The tick itself stays, and a disabled box is
// still read by BoxSettings, so its value is stored as before.
void CSysEnvDlg::OnAutoRunClicked(bool bChecked) {
    m_chkAutoEnd->setEnabled(bChecked);
    m_pAutoEndNote->setEnabled(bChecked);
}

void CSysEnvDlg::accept() {
    // Has to be read before ApplySysEnvSettings overwrites it, or no change could ever be seen
    // below.
    const bool bOldTopMost = TheDesktopSettings().bTopMost;
    m_stored = BoxSettings();
    ApplySysEnvSettings(m_stored);
    bool bWritten = true;
    // WriteInt stands left of the && so that it runs for each key even after one has failed; the
    // other way round, the first failure would skip the rest.
    for (const SysEnvKey& key : kKeys)
        bWritten =
            m_profile.WriteInt(kSysEnvSection.utf8, key.name, m_stored.*key.member ? 1 : 0) &&
            bWritten;
    // A failed write is reported but stops nothing: the settings are already effective and the
    // dialog still closes as accepted.
    if (!bWritten) ReportProfileNotWritten(this, m_profile);
    const bool bTopMost = TheDesktopSettings().bTopMost;
    m_bTopMostChanged = bTopMost != bOldTopMost;
    // Emitted while the dialog is still open, so receivers run before exec returns.
    if (m_bTopMostChanged) emit topMostChanged(bTopMost);
    QDialog::accept();
}

void CSysEnvDlg::reject() {
    // Compares values, not clicks: a box ticked and unticked again asks nothing. Any answer but
    // Yes keeps the dialog open with the boxes as they are.
    if (BoxSettings() != m_stored) {
        const auto answer =
            QMessageBox::question(this, Qs(kSysEnvDiscardTitle), Qs(kSysEnvDiscardQuestion),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes) return;
    }
    QDialog::reject();
}

}  // namespace pelnor
