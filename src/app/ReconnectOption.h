// Waiting for a port whose device went away (an adapter unplugged): a
// checkable menu item whose dialog asks how many seconds to wait, 0 for not
// at all, kept in the profile and handed to the port map for every run.
#pragma once

#include <QObject>

class QAction;
class QWidget;

namespace pelnor {

class CPortMap;
class CProfile;

class CReconnectOption : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kSection = "再接続";  // key "秒": 0 off, up to kMaxSeconds
    static constexpr int kMaxSeconds = 86400;

    // Reads the profile and sets the port map's wait from it.
    CReconnectOption(CProfile& profile, CPortMap& ports, QWidget* pParent);
    // Checked while the wait is on; choosing it asks for the seconds.
    QAction* MenuAction() const { return m_pAction; }

  private:
    void OnTriggered();
    void Apply(int nSeconds);

    CProfile& m_profile;
    CPortMap& m_ports;
    QWidget* m_pParent;
    QAction* m_pAction;
};

}  // namespace pelnor
