// pelnor [FILE]: the desktop program.
#include "app/DesktopMain.h"

#include <QApplication>
#include <csignal>

#include "app/MainFrame.h"
#include "app/PelnorApp.h"
#include "app/StopSignals.h"

namespace pelnor {

int RunDesktop(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelnor"));
    // Matches the installed .desktop file, so the desktop shows our icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelnor.Pelnor"));
#ifdef PELNOR_VERSION
    QApplication::setApplicationVersion(QStringLiteral(PELNOR_VERSION));
#endif
    CPelnorApp pelnor(QApplication::arguments());
    // A logout, kill or Ctrl+C in the terminal ends the program as closing it
    // would, so pty links and journals do not outlive it.
    int nSignal = 0;
    std::signal(SIGXFSZ, SIG_IGN);  // a file past the size limit fails its save (EFBIG)
    CStopSignals stopSignals([&](int n) {
        if (nSignal) return;
        nSignal = n;
        if (pelnor.MainFrame())
            pelnor.MainFrame()->EndBySignal();
        else
            QApplication::quit();
    });
    if (!pelnor.InitInstance()) return nSignal ? 128 + nSignal : 1;
    const int nStatus = QApplication::exec();
    return nSignal ? 128 + nSignal : nStatus;
}

}  // namespace pelnor
