// pelnor [FILE]: the desktop program.
#include "app/DesktopMain.h"

#include <QApplication>

#include "app/PelnorApp.h"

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
    if (!pelnor.InitInstance()) return 1;
    return QApplication::exec();
}

}  // namespace pelnor
