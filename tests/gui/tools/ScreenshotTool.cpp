// Makes the README picture: starts the desktop program with a demo sequence
// on the loopback port, runs it, and after a moment saves the screen as a PNG.
// Run it under an X server (scripts/screenshot.sh uses xvfb-run).
//
//   gui_screenshot OUTPUT.png
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "app/MainFrame.h"
#include "app/PelnorApp.h"
#include "dialogs/DesktopSettings.h"
#include "dialogs/StartupWindow.h"
#include "doc/ChildFrame.h"
#include "doc/DataView.h"
#include "doc/FindReplaceDlg.h"
#include "doc/NewView.h"
#include "doc/SeqEditView.h"
#include "doc/WindowRegistry.h"
#include "res/UiMessages.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"

using namespace pelnor;

namespace {

// Both branches after IF_BCC go back to LOOP, so the sequence is still running when the picture is
// taken and has to be stopped by command.
const char kDemo[] =
    "* 電文の送受信 (ループバック)\n"
    "PORT(1)\n"
    "BAUD(9600)\n"
    "OPEN\n"
    "WIN_SND(NOR)\n"
    "WIN_RCV(NOR)\n"
    "WIN_LOG(NOR)\n"
    "WIN_TILE\n"
    "WIN_COM(NOR)\n"
    "INT_B1(\"FINISH\")\n"
    "TIME_OUT(3)\n"
    ":LOOP\n"
    "SEND_STX\n"
    "SENDS(\"READ 01 温度\")\n"
    "SEND_ETX\n"
    "SEND_BCC\n"
    "RECE_ETX\n"
    "RECEZ(1)\n"
    "IF_BCC(\"GOOD\", \"BAD\")\n"
    ":GOOD\n"
    "% 応答 正常\n"
    "SLEEP(1)\n"
    "GOTO(\"LOOP\")\n"
    ":BAD\n"
    "% 応答 BCC 異常\n"
    "GOTO(\"LOOP\")\n"
    ":FINISH\n"
    "END\n";

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // The exit code is 2 for a missing argument or a failed start, 1 when the picture was not
    // saved, and 0 when it was.
    if (argc < 2) {
        std::fprintf(stderr, "usage: gui_screenshot OUTPUT.png\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // The profile lives in a temporary directory that is removed on return, so the run doesn't use
    // the user's own settings.
    QTemporaryDir dir;
    QFile profile(dir.filePath("Pelnor.ini"));
    profile.open(QIODevice::WriteOnly);
    profile.write("[通信ポート]\nCOM1=loop\n[システム環境]\nComp=0\n");
    profile.close();
    // Answers message boxes without a user: OK where that is the one button, No otherwise. A
    // waiting box would hold up the timers.
    SetMessageBoxHandler(
        [](const MessageBoxRequest& r) { return r.buttons == PromptButtons::Ok ? IDOK : IDNO; });

    CPelnorApp app({"pelnor"}, dir.filePath("Pelnor.ini").toStdString());
    if (!app.InitInstance()) return 2;
    CloseStartupWindow();
    CMainFrame& frame = *app.MainFrame();
    frame.setGeometry(20, 40, 1180, 760);
    frame.Windows().SeqView()->setPlainText(QString::fromUtf8(kDemo));
    // Stays 1 unless the picture is saved, so a program that quits early reports failure.
    int nResult = 1;
    // The timers start counting once the event loop runs. The lambdas hold references to locals of
    // main, which stay alive because exec() doesn't return before quit().
    QTimer::singleShot(300, [&] {
        frame.ExecuteCommand(cmd::Run);
        QTimer::singleShot(4500, [&] {
            frame.Windows().SeqView()->setFocus();
            // Qt's own buttons and the program's dialogs, all in Japanese.
            auto* find = new CFindReplaceDlg(&frame);
            find->Open(true, QString::fromUtf8("温度"));
            find->move(330, 500);
            auto* box = new QMessageBox(
                QMessageBox::Question, Text(ui::kAppTitle), Text(ui::kSaveSeqPrompt),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &frame);
            // Shown without exec(), so the box doesn't block and has about 500 ms to be painted
            // before the screen is grabbed.
            box->setModal(false);
            box->show();
            box->move(760, 300);
        });
        QTimer::singleShot(5000, [&] {
            QScreen* screen = QGuiApplication::primaryScreen();
            nResult = screen->grabWindow(0).save(output) ? 0 : 1;
            frame.ExecuteCommand(cmd::Stop);
            TheDesktopSettings().autoRun.bAutoRun = false;
            TheDesktopSettings().autoRun.autoEnd = AutoEndState::Off;
            QApplication::quit();
        });
    });
    QApplication::exec();
    return nResult;
}
