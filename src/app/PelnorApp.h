// The application object: start-up in its fixed order (profile, settings,
// automatic run, the main frame, the command line), and opening sequences by
// name.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace pelnor {

class CChildFrame;
class CMainFrame;
class CPortMap;
class CProfile;

class CPelnorApp {
  public:
    // arguments: the program's command line, arguments[0] the program name.
    // profilePath: the settings profile (empty: the default place).
    explicit CPelnorApp(QStringList arguments, std::string profilePath = {});
    ~CPelnorApp();

    // Start-up; false ends the program at once.
    bool InitInstance();
    // A sequence window for the name; a name whose file does not exist opens
    // as an empty sequence of that name and leaves no file behind.
    CChildFrame* OpenDocumentFile(const QString& name);

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CProfile& Profile() { return *m_pProfile; }
    CPortMap& Ports() { return *m_pPorts; }
    // The file named on the command line, or empty.
    QString CommandLineFile() const;

  private:
    QStringList m_arguments;
    std::string m_profilePath;
    std::unique_ptr<CProfile> m_pProfile;
    std::unique_ptr<CPortMap> m_pPorts;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};

}  // namespace pelnor
