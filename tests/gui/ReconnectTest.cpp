// Waiting for an unplugged device in the desktop program: the ｵﾌﾟｼｮﾝ item's
// dialog takes the seconds by keyboard, keeps them in the profile and shows
// them checked at the next start, and a run whose device goes away says so in
// the log window and waits that long before the port error stops it.
#include <pty.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTimer>

#include "GuiTestSupport.h"
#include "app/ReconnectOption.h"
#include "exec/SeqEngine.h"
#include "profile/Profile.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

class ReconnectTest : public QObject {
    Q_OBJECT
  private slots:
    void theSecondsAreTypedKeptAndShown();
    void aRunWaitsForItsDeviceThenStops();

  private:
    static QAction* ReconnectAction(Program& p) {
        for (QAction* menu : p.Frame().menuBar()->actions())
            if (menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == U("切断時の再接続(&R)...")) return a;
        return nullptr;
    }
    // Chooses the item and types keys into its dialog, then Enter or Escape.
    static void Choose(QAction* action, const QString& keys, bool bAccept) {
        QTimer::singleShot(0, [keys, bAccept] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            auto* seconds = dialog->findChild<QSpinBox*>("reconnectSeconds");
            QVERIFY(seconds);
            QTest::keyClicks(seconds, keys);
            QTest::keyClick(seconds, bAccept ? Qt::Key_Return : Qt::Key_Escape);
        });
        action->trigger();
    }
};

void ReconnectTest::theSecondsAreTypedKeptAndShown() {
    auto p = std::make_unique<Program>();
    QVERIFY(p->Start());
    QAction* action = ReconnectAction(*p);
    QVERIFY(action);
    QVERIFY(!action->isChecked());
    Choose(action, "7", false);  // Escape: nothing changes
    QVERIFY(!action->isChecked());
    Choose(action, "7", true);  // the offered number is selected: typing replaces it
    QVERIFY(action->isChecked());
    CProfile profile;
    QVERIFY(profile.Load(p->Path("Pelnor.ini").toStdString()));
    QCOMPARE(profile.GetInt(CReconnectOption::kSection, "秒", -1), 7);

    // The next start reads it; 0 turns the wait off.
    const QString dir = p->dir.path();
    p->dir.setAutoRemove(false);
    const QByteArray kept = ReadFile(p->Path("Pelnor.ini"));
    p.reset();
    p = std::make_unique<Program>();
    p->profileText = kept;
    QVERIFY(p->Start());
    action = ReconnectAction(*p);
    QVERIFY(action->isChecked());
    Choose(action, "0", true);
    QVERIFY(!action->isChecked());
    QDir(dir).removeRecursively();
}

void ReconnectTest::aRunWaitsForItsDeviceThenStops() {
    int master = -1, slave = -1;
    char name[128] = {};
    QVERIFY(openpty(&master, &slave, name, nullptr, nullptr) == 0);
    ::close(slave);
    Program p;
    // The port is a link to the pty, as /dev/serial/by-id names an adapter: when
    // the pty goes its number may be given to another program's pty at once
    // (tests run side by side), so the link goes with it.
    const QString link = p.Path("ttyLINK");
    QVERIFY(QFile::link(QString::fromLocal8Bit(name), link));
    p.profileText = "[通信ポート]\nCOM1=" + link.toLocal8Bit() +
                    "\n[システム環境]\nComp=0\n[再接続]\n秒=3\n";
    QVERIFY(p.Start());
    QVERIFY(ReconnectAction(p)->isChecked());
    p.SetSequence(
        "PORT(1)\nCTS_FLOW(0)\nDSR_FLOW(0)\nDSR_CTRL(0)\nOPEN\n%opened\n:L\nSLEEP(0)\n"
        "GOTO(\"L\")");
    p.Frame().ExecuteCommand(cmd::Run);
    QVERIFY(QTest::qWaitFor([] { return Windows().LogView()->toPlainText().contains("opened"); }));
    QElapsedTimer away;
    away.start();
    ::close(master);  // the far end goes, and its pty with it
    QFile::remove(link);
    QVERIFY(QTest::qWaitFor([] {
        const QString log = Windows().LogView()->toPlainText();
        return log.contains(U("【通信ポート切断】")) && log.contains(U("【通信中Ｉ／Ｏエラー】"));
    }));
    // Still waiting for the device (3 s, long enough for a loaded machine to
    // show the lines first), then a port failure.
    QVERIFY(p.Frame().Engine().IsRunning());
    QVERIFY(p.WaitStopped(10000));
    QVERIFY2(away.elapsed() >= 2900, qPrintable(QString::number(away.elapsed())));
    QCOMPARE(p.prompts.Texts(), QStringList{U("通信ポートでエラーです。")});
}

QTEST_MAIN(ReconnectTest)
#include "ReconnectTest.moc"
