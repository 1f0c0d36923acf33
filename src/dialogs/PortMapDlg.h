// The port-map dialog: which device each of COM1 to COM9 stands for, chosen
// from the serial devices present or typed ("loop" is the built-in
// loopback). OK stores the map in the profile at once.
#pragma once

#include <QDialog>
#include <array>

class QComboBox;

namespace pelnor {

class CPortMap;
class CProfile;

class CPortMapDlg : public QDialog {
    Q_OBJECT
  public:
    CPortMapDlg(CPortMap& ports, CProfile& profile, QWidget* parent);
    QComboBox* DeviceBox(int nPort) const { return m_boxes[nPort - 1]; }
    void accept() override;

  private:
    CPortMap& m_ports;
    CProfile& m_profile;
    std::array<QComboBox*, 9> m_boxes{};
};

}  // namespace pelnor
