/*
 * Turns a number of seconds, from the profile or from a dialog, into the port map's reconnect wait
 * and the check mark of a menu item. The constructor and OnTriggered both end in Apply, which sets
 * the two together. The profile is read once, at the start; after that OnTriggered takes the
 * current value from the port map.
 */
#include "app/ReconnectOption.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "comm/PortMap.h"
#include "profile/Profile.h"
#include "res/UiMessages.h"
#include "ui/QtText.h"

namespace pelnor {

namespace {
constexpr const char* kKeySeconds = "秒";
constexpr int kSecondsOffered = 10;  // what the dialog offers while the wait is off
}  // namespace

CReconnectOption::CReconnectOption(CProfile& profile, CPortMap& ports, QWidget* pParent)
    : QObject(pParent), m_profile(profile), m_ports(ports), m_pParent(pParent) {
    m_pAction = new QAction(Text(ui::kItemReconnect), this);
    m_pAction->setCheckable(true);
    connect(m_pAction, &QAction::triggered, this, &CReconnectOption::OnTriggered);
    // The profile can hold any number, so it is brought into range first: -5 becomes 0, 100000
    // becomes 86400.
    Apply(std::clamp(m_profile.GetInt(kSection, kKeySeconds, 0), 0, kMaxSeconds));
}

// Expects 0 to kMaxSeconds: a negative value would turn into a huge unsigned wait. 86400 s gives
// 86400000 ms, which fits in 32 bits.
void CReconnectOption::Apply(int nSeconds) {
    m_ports.SetReconnectMs(static_cast<uint32_t>(nSeconds) * 1000);
    m_pAction->setChecked(nSeconds > 0);
}

void CReconnectOption::OnTriggered() {
    const int nWas = static_cast<int>(m_ports.ReconnectMs() / 1000);
    QDialog dialog(m_pParent);
    dialog.setWindowTitle(Text(ui::kReconnectTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(Text(ui::kReconnectPrompt), &dialog);
    auto* seconds = new QSpinBox(&dialog);
    seconds->setObjectName("reconnectSeconds");
    seconds->setRange(0, kMaxSeconds);
    seconds->setValue(nWas > 0 ? nWas : kSecondsOffered);
    label->setBuddy(seconds);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(seconds);
    layout->addWidget(buttons);
    seconds->selectAll();
    seconds->setFocus();
    if (dialog.exec() != QDialog::Accepted) {
        // Qt has already flipped the mark when triggered arrives, so a cancelled dialog must set
        // it back.
        Apply(nWas);  // the item's check mark stays as the setting is
        return;
    }
    m_profile.WriteInt(kSection, kKeySeconds, seconds->value());
    Apply(seconds->value());
}

}  // namespace pelnor
