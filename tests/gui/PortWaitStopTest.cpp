// Stop while an OPEN waits on a network far end that does not answer: the
// OPEN runs on the event loop's thread, yet the tool-bar button, the Stop
// keys and closing the window end the run at once rather than after the
// OPEN's time-out (3 s); other input in that wait is dropped.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QElapsedTimer>
#include <QToolBar>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "app/StopSignals.h"
#include "doc/FindReplaceDlg.h"
#include "res/UiMessages.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"

using namespace pelnor;
using namespace pelnor::test;

namespace {

// A listener on 127.0.0.1 that never accepts. Filled, its backlog holds as
// many connections as it takes and a new connect hangs; not filled, the
// kernel completes the connect and the far end stays silent.
struct MuteListener {
    int fd = -1;
    int nPort = 0;
    std::vector<int> clients;

    explicit MuteListener(bool bFill) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, bFill ? 0 : 8))
            return;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        nPort = ntohs(a.sin_port);
        for (int n = 0; bFill && n < 8; ++n) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), len);
            pollfd p{c, POLLOUT, 0};
            clients.push_back(c);
            if (::poll(&p, 1, 300) != 1) break;  // this one hangs: the backlog is full
        }
    }
    ~MuteListener() {
        for (int c : clients) ::close(c);
        if (fd >= 0) ::close(fd);
    }
};

QToolButton* ToolButtonOf(CMainFrame& frame, int nCommand) {
    for (auto* b : frame.ToolBar()->findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->data().toInt() == nCommand) return b;
    return nullptr;
}

}  // namespace

class PortWaitStopTest : public QObject {
    Q_OBJECT
  private slots:
    void stopEndsAnOpenThatWaits_data();
    void stopEndsAnOpenThatWaits();
    void otherInputInTheOpenIsDropped();
    void closingTheWindowInTheOpenStopsAndCloses();
    void aSignalInTheOpenEndsTheProgram();
    void theNextRunOpensAfterAStoppedOpen();

  private:
    std::unique_ptr<MuteListener> m_pFarEnd;
    std::unique_ptr<Program> m_p;
    // Starts the program with COM1 on the far end (COM2 the loopback) and a
    // run whose OPEN waits on it; true once the OPEN is under way.
    bool StartOpenThatWaits(const QByteArray& scheme, bool bFill, const QByteArray& extra = {});
    // Does what at 200 ms into the OPEN, inside its wait, as a user would.
    void InTheOpen(std::function<void()> what);
    bool m_bSeenInTheOpen = false;
};

bool PortWaitStopTest::StartOpenThatWaits(const QByteArray& scheme, bool bFill,
                                          const QByteArray& extra) {
    m_p.reset();
    m_pFarEnd = std::make_unique<MuteListener>(bFill);
    if (m_pFarEnd->nPort == 0) return false;
    m_p = std::make_unique<Program>();
    m_p->profileText = "[通信ポート]\nCOM1=" + scheme +
                       "://127.0.0.1:" + QByteArray::number(m_pFarEnd->nPort) +
                       "\nCOM2=loop\n[システム環境]\nComp=0\n" + extra;
    if (!m_p->Start()) return false;
    m_p->SetSequence("PORT(1)\nOPEN\n% after the open\nEND");
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    return m_p->Frame().Engine().IsRunning();
}

void PortWaitStopTest::InTheOpen(std::function<void()> what) {
    m_bSeenInTheOpen = false;
    QTimer::singleShot(200, &m_p->Frame(), [this, what] {
        m_bSeenInTheOpen = m_p->Frame().Engine().IsInTick();
        what();
    });
}

void PortWaitStopTest::stopEndsAnOpenThatWaits_data() {
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<bool>("bFill");
    QTest::addColumn<QByteArray>("keys");  // the profile's key scheme
    QTest::addColumn<int>("how");          // 0 the tool-bar button, else the key
    QTest::addColumn<int>("modifiers");
    const QByteArray classic, ide = "[Keys]\nScheme=1\n";
    QTest::newRow("tcp, full backlog, button") << QByteArray("tcp") << true << classic << 0 << 0;
    QTest::newRow("tcp, full backlog, F10")
        << QByteArray("tcp") << true << classic << int(Qt::Key_F10) << 0;
    QTest::newRow("rfc2217, silent, button") << QByteArray("rfc2217") << false << classic << 0 << 0;
    QTest::newRow("rfc2217, silent, Shift+F5 (IDE keys)")
        << QByteArray("rfc2217") << false << ide << int(Qt::Key_F5) << int(Qt::ShiftModifier);
    QTest::newRow("rfc2217, full backlog, F10")
        << QByteArray("rfc2217") << true << classic << int(Qt::Key_F10) << 0;
}

void PortWaitStopTest::stopEndsAnOpenThatWaits() {
    QFETCH(QByteArray, scheme);
    QFETCH(bool, bFill);
    QFETCH(QByteArray, keys);
    QFETCH(int, how);
    QFETCH(int, modifiers);
    QElapsedTimer run;
    run.start();
    QVERIFY(StartOpenThatWaits(scheme, bFill, keys));
    CMainFrame& frame = m_p->Frame();
    QToolButton* stop = ToolButtonOf(frame, cmd::Stop);
    QVERIFY(stop);
    QElapsedTimer sinceStop;
    InTheOpen([&] {
        sinceStop.start();
        if (how == 0)
            QTest::mouseClick(stop, Qt::LeftButton);
        else
            QTest::keyClick(Windows().SeqView(), static_cast<Qt::Key>(how),
                            Qt::KeyboardModifiers(modifiers));
    });
    QVERIFY(m_p->WaitStopped(5000));
    const qint64 nStopMs = sinceStop.elapsed(), nRunMs = run.elapsed();
    qInfo("Stop to the end of the run: %lld ms (the run %lld ms)", nStopMs, nRunMs);
    QVERIFY2(m_bSeenInTheOpen, "the Stop came after the OPEN");
    QVERIFY2(nStopMs < 1500, qPrintable(QString::number(nStopMs)));
    QVERIFY(frame.Engine().CommDlg() == nullptr);
    // The run ended at the OPEN: the statement after it never ran, and a stop is no failure.
    QTRY_VERIFY(Windows().LogView()->toPlainText().contains("OPEN"));
    QVERIFY(!Windows().LogView()->toPlainText().contains("after the open"));
    QCOMPARE(frame.Engine().PortFailure(), 0u);
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
}

// Keys and clicks other than Stop in the wait would run their commands
// inside the statement: Pause (Ctrl+F5), Run (F5 and its button) and Find
// (Ctrl+F, which opens its window at once) are dropped, the OPEN goes on
// waiting, and Stop still ends it. After the run the same Ctrl+F works.
void PortWaitStopTest::otherInputInTheOpenIsDropped() {
    QVERIFY(StartOpenThatWaits("tcp", true));
    CMainFrame& frame = m_p->Frame();
    auto findShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CFindReplaceDlg*>(w) && w->isVisible()) return true;
        return false;
    };
    bool bStillInTheOpen = false, bFindShown = false;
    InTheOpen([&] {
        QTest::keyClick(Windows().SeqView(), Qt::Key_F5, Qt::ControlModifier);
        QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
        QTest::mouseClick(ToolButtonOf(frame, cmd::Run), Qt::LeftButton);
        QTest::keyClick(Windows().SeqView(), Qt::Key_F, Qt::ControlModifier);
        QTimer::singleShot(100, &frame, [&] {
            bStillInTheOpen = frame.Engine().IsInTick() && !frame.Engine().IsPaused();
            bFindShown = findShown();
            QTest::keyClick(Windows().SeqView(), Qt::Key_F10);
        });
    });
    QVERIFY(m_p->WaitStopped(2000));
    QVERIFY(m_bSeenInTheOpen);
    QVERIFY(bStillInTheOpen);
    QVERIFY(!bFindShown);
    QVERIFY(!frame.Engine().IsPaused());
    QTest::keyClick(Windows().SeqView(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(findShown());
}

// The window's close asks first; agreed to, the OPEN gives up and the
// window closes once it has returned.
void PortWaitStopTest::closingTheWindowInTheOpenStopsAndCloses() {
    QVERIFY(StartOpenThatWaits("rfc2217", false));
    CMainFrame& frame = m_p->Frame();
    m_p->prompts.answers = {0, 1};  // stop and close; save none
    QElapsedTimer sinceClose;
    InTheOpen([&] {
        sinceClose.start();
        frame.close();
    });
    QVERIFY2(QTest::qWaitFor([&] { return !frame.isVisible(); }, 5000),
             qPrintable(m_p->prompts.Texts().join('|')));
    QVERIFY2(sinceClose.elapsed() < 1500, qPrintable(QString::number(sinceClose.elapsed())));
    QVERIFY(m_bSeenInTheOpen);
    QVERIFY(!frame.Engine().IsRunning());
    QVERIFY(m_p->prompts.Texts().join('|').contains(Text(ui::kCloseWhileRunning)));
}

// SIGTERM (a logout) while the OPEN waits: the handler asks the port to stop,
// and the program ends as it does on a signal once the OPEN has returned.
void PortWaitStopTest::aSignalInTheOpenEndsTheProgram() {
    QVERIFY(StartOpenThatWaits("rfc2217", false));
    CMainFrame& frame = m_p->Frame();
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", m_p->dir.path().toUtf8());  // where the rescue copy of the sequence goes
    int nSignal = 0;
    CStopSignals stopSignals([&](int n) {
        nSignal = n;
        frame.EndBySignal();
    });
    QVERIFY(stopSignals.IsInstalled());
    QElapsedTimer sinceSignal;
    InTheOpen([&] {
        sinceSignal.start();
        ::raise(SIGTERM);
    });
    const bool bClosed = QTest::qWaitFor([&] { return !frame.isVisible(); }, 5000);
    qputenv("HOME", home);
    QVERIFY(bClosed);
    QVERIFY2(sinceSignal.elapsed() < 1500, qPrintable(QString::number(sinceSignal.elapsed())));
    QVERIFY(m_bSeenInTheOpen);
    QCOMPARE(nSignal, SIGTERM);
    QVERIFY(!frame.Engine().IsRunning());
    QVERIFY(frame.Engine().CommDlg() == nullptr);
}

// A stop belongs to its run: the next run's OPEN is not cut short by it.
void PortWaitStopTest::theNextRunOpensAfterAStoppedOpen() {
    QVERIFY(StartOpenThatWaits("tcp", true));
    InTheOpen([] { QTest::keyClick(Windows().SeqView(), Qt::Key_F10); });
    QVERIFY(m_p->WaitStopped(2000));
    QVERIFY(m_bSeenInTheOpen);
    m_p->SetSequence("PORT(2)\nOPEN\n% opened\nEND");
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    QVERIFY(m_p->WaitStopped(2000));
    QTRY_VERIFY2(Windows().LogView()->toPlainText().contains("opened"),
                 qPrintable(Windows().LogView()->toPlainText()));
    QCOMPARE(m_p->Frame().Engine().PortFailure(), 0u);
}

QTEST_MAIN(PortWaitStopTest)
#include "PortWaitStopTest.moc"
