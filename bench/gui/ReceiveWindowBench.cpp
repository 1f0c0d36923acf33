// Runs a sequence that receives without pause from one end of a socat pty
// pair while a writer floods the other end, with the receive-data window
// shown, and prints: the received data rate, how often the window repainted,
// the worst event-loop delay, and how long Stop took to be answered.
//
//   gui_receive_bench [SECONDS]      (QT_QPA_PLATFORM=offscreen for no display)
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/MainFrame.h"
#include "app/PelnorApp.h"
#include "dialogs/DesktopSettings.h"
#include "dialogs/StartupWindow.h"
#include "doc/ChildFrame.h"
#include "doc/DataView.h"
#include "doc/NewView.h"
#include "doc/SeqEditView.h"
#include "doc/WindowRegistry.h"
#include "exec/SeqEngine.h"
#include "ui/CommandIds.h"
#include "ui/UiPrompts.h"

using namespace pelnor;

namespace {

// Counts the paint events of the widget it is installed on. Returning false passes each event on,
// so the widget still paints and the count does not alter the load being measured.
struct PaintCounter : QObject {
    int nPaints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++nPaints;
        return false;
    }
};

bool WaitForFile(const QString& path, int nMs) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < nMs) QThread::msleep(10);
    // Asked once more after the loop, so a file that appears just as the time runs out still
    // counts.
    return QFile::exists(path);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const double dSeconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    QProcess socat;
    socat.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    // Both links must exist before going on: the port gets the device behind a, and the writer
    // opens b. Setup failures exit with 2, apart from the 1 of a missed Stop limit.
    if (!socat.waitForStarted() || !WaitForFile(a, 3000) || !WaitForFile(b, 3000)) {
        std::fprintf(stderr, "gui_receive_bench: socat did not make its pty pair\n");
        return 2;
    }
    QFile profile(dir.filePath("Pelnor.ini"));
    profile.open(QIODevice::WriteOnly);
    profile.write(("[通信ポート]\nCOM1=" + QFile::encodeName(QFileInfo(a).canonicalFilePath()) +
                   "\n[システム環境]\nComp=0\n")
                      .constData());
    profile.close();
    // Answers message boxes in code, since a modal one would wait for a user who is not there. It
    // is installed before InitInstance so that boxes raised during start-up are covered too.
    SetMessageBoxHandler([](const MessageBoxRequest& r) {
        std::fprintf(stderr, "message box: %s\n", r.text.toUtf8().constData());
        return r.buttons == PromptButtons::Ok ? IDOK : IDNO;
    });

    CPelnorApp app({"pelnor"}, dir.filePath("Pelnor.ini").toStdString());
    if (!app.InitInstance()) return 2;
    CloseStartupWindow();
    CMainFrame& frame = *app.MainFrame();
    frame.resize(1000, 700);
    // The GOTO leads back to :LOOP with no way out, so the run lasts until the Stop command below.
    frame.Windows().SeqView()->setPlainText(
        "PORT(1)\nBAUD(115200)\nCTS_FLOW(0)\nDSR_FLOW(0)\nOPEN\nWIN_RCV(MAX)\n:LOOP\nRECEZ(65536)\n"
        "RBUFF_CLR(1)\nGOTO(\"LOOP\")\n");

    PaintCounter paints;
    // Installed on the viewport because a Qt scroll area receives the paint events of its contents
    // there.
    frame.Windows().RecvView()->viewport()->installEventFilter(&paints);

    std::atomic<bool> bWriting{true};
    std::atomic<long long> nWritten{0};
    // The descriptor is blocking, so the writer is held back whenever the pair is full and its
    // pace follows the receiver.
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(b).constData(), O_WRONLY | O_NOCTTY);
        if (fd < 0) return;
        char chunk[4096];
        // Cycles through printable ASCII, from 0x20 up to 0x20 + 94 = 0x7E.
        for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = static_cast<char>(0x20 + i % 95);
        while (bWriting) {
            const ssize_t n = ::write(fd, chunk, sizeof chunk);
            if (n > 0) nWritten += n;
        }
        ::close(fd);
    });

    // The worst delay of a 10 ms timer: how long the event loop can be kept
    // from repainting or from taking Stop.
    qint64 nWorstLateMs = 0;
    QElapsedTimer lateClock;
    lateClock.start();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    // restart returns the time since the previous tick: 37 ms between ticks counts as 27 ms late.
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { nWorstLateMs = std::max(nWorstLateMs, lateClock.restart() - 10); });

    long long nReceivedAtStart = 0;
    QElapsedTimer runClock;
    qint64 nStopAnsweredMs = -1;
    QTimer::singleShot(0, [&] {
        frame.ExecuteCommand(cmd::Run);
        QTimer::singleShot(500, [&] {  // past the start: measure the steady state
            nReceivedAtStart = nWritten;
            runClock.start();
            paints.nPaints = 0;
            // Without this restart the first tick would count the whole start-up as one long
            // delay.
            lateClock.restart();
            probe.start(10);
            QTimer::singleShot(static_cast<int>(dSeconds * 1000), [&] {
                const qint64 nElapsed = runClock.elapsed();
                // These are bytes the pair accepted, taken as received; the two differ by no more
                // than what the pair holds in between.
                const long long nBytes = nWritten - nReceivedAtStart;
                probe.stop();
                // Stop as a key press would give it: queued behind what is waiting.
                QElapsedTimer stopClock;
                stopClock.start();
                // The queued call runs after this lambda has returned, so its locals are captured
                // by value; the copied stopClock keeps its start time and so includes the wait in
                // the queue.
                QMetaObject::invokeMethod(
                    &frame,
                    [&, nElapsed, nBytes, stopClock] {
                        frame.ExecuteCommand(cmd::Stop);
                        nStopAnsweredMs = stopClock.elapsed();
                        // KB is 1024 bytes here: 5,120,000 bytes in 5 s print as 1000 KB/s.
                        std::printf("received data rate: %.0f KB/s (%lld bytes in %.2f s)\n",
                                    nBytes / 1024.0 / (nElapsed / 1000.0), nBytes,
                                    nElapsed / 1000.0);
                        std::printf("receive window repaints: %.1f per second\n",
                                    paints.nPaints / (nElapsed / 1000.0));
                        std::printf("worst event-loop delay: %lld ms\n",
                                    static_cast<long long>(nWorstLateMs));
                        std::printf("Stop answered after: %lld ms\n",
                                    static_cast<long long>(nStopAnsweredMs));
                        std::printf(
                            "receive window text: %lld bytes\n",
                            static_cast<long long>(frame.Windows().RecvView()->Monitor()->Size()));
                        QApplication::quit();
                    },
                    Qt::QueuedConnection);
            });
        });
    });
    QApplication::exec();
    // The flag is cleared first and socat ended before the join: the writer may be blocked on a
    // full pair, and the pair going away releases it to see the flag.
    bWriting = false;
    socat.terminate();
    socat.waitForFinished(2000);
    writer.join();
    TheDesktopSettings().autoRun.bAutoRun = false;
    TheDesktopSettings().autoRun.autoEnd = AutoEndState::Off;
    // The initial -1 marks a Stop that never ran. Only the 100 ms limit on Stop decides the exit
    // status; the other figures are just printed.
    return nStopAnsweredMs >= 0 && nStopAnsweredMs <= 100 ? 0 : 1;
}
