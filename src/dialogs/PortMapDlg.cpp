/*
 * Builds one editable combo box per port from the devices listed at construction, and on OK
 * carries the changed names into the port map and from there into the profile. Both are held by
 * reference, so they must outlive the dialog. Cancel goes straight to QDialog::reject and changes
 * neither.
 */
#include "dialogs/PortMapDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "comm/PortMap.h"
#include "comm/SerialDeviceList.h"
#include "profile/Profile.h"
#include "res/UiMessages.h"
#include "ui/QtText.h"

namespace pelnor {

CPortMapDlg::CPortMapDlg(CPortMap& ports, CProfile& profile, QWidget* parent)
    : QDialog(parent), m_ports(ports), m_profile(profile) {
    setWindowTitle(Text(ui::kPortMapCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Text(ui::kPortMapHint), this));
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const std::vector<SerialDeviceInfo> devices = ListSerialDevices();
    for (int n = CPortMap::kFirstPort; n <= CPortMap::kLastPort; ++n) {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->addItem(QStringLiteral("loop"));
        for (const SerialDeviceInfo& d : devices) {
            box->addItem(QString::fromStdString(d.path), QString::fromStdString(d.description));
            if (!d.byIdPath.empty()) box->addItem(QString::fromStdString(d.byIdPath));
        }
        // Sets the edit text rather than picking an entry, so a mapped device that is not in the
        // list still appears.
        box->setCurrentText(QString::fromStdString(ports.Device(n)));
        box->setMinimumContentsLength(32);
        form->addRow(Format(ui::kPortMapLabel, n), box);
        // Ports count from 1 and the array from 0: COM1 is in m_boxes[0].
        m_boxes[n - 1] = box;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CPortMapDlg::accept() {
    for (int n = CPortMap::kFirstPort; n <= CPortMap::kLastPort; ++n) {
        const std::string device = m_boxes[n - 1]->currentText().trimmed().toStdString();
        // A cleared box keeps the port's old device, and an unchanged one causes no profile write.
        if (device.empty() || device == m_ports.Device(n)) continue;
        // The profile is written only after the map has taken the name, under the key "COM3" for n
        // = 3.
        if (m_ports.SetDevice(n, device))
            m_profile.WriteString(CPortMap::kSection, "COM" + std::to_string(n), device);
    }
    QDialog::accept();
}

}  // namespace pelnor
