/*
 * Builds one editable combo box per COM number, each offering the same devices, listed once while
 * the dialog is constructed. The boxes start from the port map, and accept() compares them with
 * that same map: a differing entry goes to SetDevice(), and only an entry taken there is written
 * to the profile. Cancel leaves both as they were.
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
    // Each device by its node, its stable by-id name and, for a USB adapter,
    // its identity (found wherever it is plugged in); the description shows
    // as the items' tool tip.
    QStringList names, descriptions;
    for (const SerialDeviceInfo& d : ListSerialDevices(SerialDeviceRoot())) {
        for (const std::string& name : {d.path, d.byIdPath, UsbDeviceForm(d)}) {
            // Skipping a form the device lacks adds to neither list, so index i means the same
            // device in names and descriptions.
            if (name.empty()) continue;
            names << QString::fromStdString(name);
            descriptions << QString::fromStdString(d.description);
        }
    }
    for (int n = CPortMap::kFirstPort; n <= CPortMap::kLastPort; ++n) {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->addItem(QStringLiteral("loop"));
        for (qsizetype i = 0; i < names.size(); ++i) {
            box->addItem(names[i]);
            box->setItemData(box->count() - 1, descriptions[i], Qt::ToolTipRole);
        }
        // The first item added becomes current, so the mapped device is set after filling. In an
        // editable box it shows even when the list does not hold it.
        box->setCurrentText(QString::fromStdString(ports.Device(n)));
        box->setMinimumContentsLength(32);
        form->addRow(Format(ui::kPortMapLabel, n), box);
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
        // An emptied box leaves its port on the old device, and an unchanged one is not stored
        // again.
        if (device.empty() || device == m_ports.Device(n)) continue;
        if (m_ports.SetDevice(n, device))
            m_profile.WriteString(CPortMap::kSection, "COM" + std::to_string(n), device);
    }
    QDialog::accept();
}

}  // namespace pelnor
