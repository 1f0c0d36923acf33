// Start-up: the window chain, its titles, the command line, the profile's
// defaults, automatic run and automatic end, and replacing the sequence window.
#include <QFileInfo>
#include <QMdiArea>

#include "GuiTestSupport.h"
#include "app/CommandIds.h"
#include "app/RecentFiles.h"
#include "exec/SeqEngine.h"

using namespace pelnor;
using namespace pelnor::test;

class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    void chainBuildsFourWindowsInOrder();
    void missingFileOpensEmptySequenceOfThatName();
    void firstStartWithoutProfileUsesDefaults();
    void autoRunNeedsAFileOnTheCommandLine();
    void autoRunAndEndCloseWithoutPrompts();
    void autoRunWithCompileErrorStaysOpen();
    void profileSettingsTakeEffect();
    void childWindowsCannotBeClosedByTheUser();
    void openedFilesGoToTheRecentList();
    void newSequenceAsksForTheOldOne();
    void cancellingTheOldPromptKeepsTheOldWindow();
};

void StartupTest::chainBuildsFourWindowsInOrder() {
    Program p;
    QVERIFY(p.Start());
    QVERIFY(g_pSeqFrame && g_pSendFrame && g_pRecvFrame && g_pLogFrame);
    QCOMPARE(g_pSeqFrame->windowTitle(), U("シーケンス-[新規作成]"));
    QCOMPARE(g_pSendFrame->windowTitle(), U("送信データ"));
    QCOMPARE(g_pRecvFrame->windowTitle(), U("受信データ"));
    QCOMPARE(g_pLogFrame->windowTitle(), U("ログデータ"));
    QCOMPARE(p.Frame().windowTitle(),
             U("Ｐｅｌｎｏｒ 【ＲＳ２３２Ｃ汎用シュミレータ】-[新規作成]"));
    for (CChildFrame* f : {g_pSendFrame, g_pRecvFrame, g_pLogFrame}) QVERIFY(f->isMinimized());
    QVERIFY(!g_pSeqFrame->isMinimized());
    QCOMPARE(g_nNextKind, 9);
    // Creation order is the counter's order.
    const auto windows = p.Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.size(), 4);
    QCOMPARE(windows[0], g_pSeqFrame);
    QCOMPARE(windows[3], g_pLogFrame);
    // The sequence window is active, so New and Open are offered.
    QCOMPARE(p.Frame().MdiArea()->activeSubWindow(), g_pSeqFrame);
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileNew));
    QVERIFY(p.prompts.boxes.empty());
}

void StartupTest::missingFileOpensEmptySequenceOfThatName() {
    Program p;
    const QString path = p.Path("absent.seq");
    QVERIFY(p.Start({path}));
    QCOMPARE(g_pSeqFrame->windowTitle(), U("シーケンス-[absent.seq]"));
    QCOMPARE(p.Frame().windowTitle(),
             U("Ｐｅｌｎｏｒ 【ＲＳ２３２Ｃ汎用シュミレータ】-[absent.seq]"));
    QVERIFY(g_pSeqView->document()->isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    // Saving creates it at that name without a dialog.
    p.SetSequence("END");
    g_pActiveChild = g_pSeqFrame;
    p.Frame().ExecuteCommand(cmd::FileSave);
    QVERIFY(p.prompts.dialogs.empty());
    QCOMPARE(ReadFile(path), QByteArray("END"));
}

void StartupTest::firstStartWithoutProfileUsesDefaults() {
    Program p;
    p.profileText.clear();
    QVERIFY(p.Start());
    QVERIFY(!g_bTopMost);
    QVERIFY(g_bComp);
    QVERIFY(g_bLine);
    QVERIFY(g_bRunLine);
    QVERIFY(!g_bUserB);
    QVERIFY(!g_bAutoRun);
    QCOMPARE(g_nAutoEnd, 0);
    QVERIFY(!p.Frame().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void StartupTest::autoRunNeedsAFileOnTheCommandLine() {
    Program p;
    p.profileText += "AutoRun=1\nAutoEnd=1\n";
    QVERIFY(p.Start());
    QVERIFY(!g_bAutoRun);
    QCOMPARE(g_nAutoEnd, 0);
    QTest::qWait(50);
    QVERIFY(!p.Frame().Engine().IsRunning());
}

void StartupTest::autoRunAndEndCloseWithoutPrompts() {
    Program p;
    p.profileText += "AutoRun=1\nAutoEnd=1\n";
    const QString path = p.Path("auto.seq");
    WriteFile(path, "PORT(1)\r\nOPEN\r\nSENDS(\"AB\")\r\nRECEZ(2)\r\n% done\r\nEND\r\n");
    QVERIFY(p.Start({path}));
    QVERIFY(g_bAutoRun);
    QCOMPARE(g_nAutoEnd, 1);
    // The run fills the data windows (so they count as modified), then END closes everything.
    QTRY_VERIFY_WITH_TIMEOUT(!p.Frame().isVisible(), 5000);
    QVERIFY2(p.prompts.boxes.empty(), qPrintable(p.prompts.Texts().join('|')));
    QVERIFY(p.prompts.dialogs.empty());
    QVERIFY(p.Frame().MdiArea()->subWindowList().isEmpty());
}

void StartupTest::autoRunWithCompileErrorStaysOpen() {
    Program p;
    p.profileText += "AutoRun=1\nAutoEnd=1\n";
    const QString path = p.Path("bad.seq");
    WriteFile(path, "PORT(1)\r\nNO_SUCH_STATEMENT\r\nEND\r\n");
    QVERIFY(p.Start({path}));
    QTRY_COMPARE_WITH_TIMEOUT(p.prompts.boxes.size(), size_t(1), 3000);
    QCOMPARE(p.prompts.boxes[0].icon, MsgIcon::Stop);
    QVERIFY(!g_bAutoRun);
    QCOMPARE(g_nAutoEnd, 0);
    QVERIFY(p.Frame().isVisible());
    QVERIFY(!g_pSeqView->isReadOnly());
}

void StartupTest::profileSettingsTakeEffect() {
    Program p;
    p.profileText += "TopMost=1\nLine=0\nRunLine=0\n";
    QVERIFY(p.Start());
    QVERIFY(g_bTopMost && !g_bLine && !g_bRunLine && !g_bComp);
    QVERIFY(p.Frame().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void StartupTest::childWindowsCannotBeClosedByTheUser() {
    Program p;
    QVERIFY(p.Start());
    for (CChildFrame* f : {g_pSeqFrame, g_pSendFrame, g_pRecvFrame, g_pLogFrame}) {
        QVERIFY(!f->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!f->close());
    }
    QCOMPARE(p.Frame().MdiArea()->subWindowList().size(), 4);
}

void StartupTest::openedFilesGoToTheRecentList() {
    Program p;
    const QString first = p.Path("first.seq"), second = p.Path("second.seq");
    WriteFile(first, "END");
    WriteFile(second, "END");
    QVERIFY(p.Start({first}));
    p.Frame().OpenDocumentFile(second);
    const QStringList expected{second, first};
    QCOMPARE(p.Frame().RecentFiles().Files(), expected);
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileMru1 + 1));
    QVERIFY(!p.Frame().IsCommandEnabled(cmd::FileMru1 + 2));
    // Written at once: a new start reads the same list.
    const QByteArray profile = ReadFile(p.Path("Pelnor.ini"));
    QVERIFY(profile.contains(("File1=" + second).toUtf8()));
    QVERIFY(profile.contains(("File2=" + first).toUtf8()));
    // Choosing an entry opens it.
    p.Frame().ExecuteCommand(cmd::FileMru1 + 1);
    QCOMPARE(g_pSeqFrame->windowTitle(), U("シーケンス-[first.seq]"));
}

void StartupTest::newSequenceAsksForTheOldOne() {
    Program p;
    QVERIFY(p.Start());
    p.SetSequence("END");
    CChildFrame* old = g_pSeqFrame;
    QVERIFY(old->Doc()->IsModified());
    p.prompts.answers = {IDNO};
    const QString path = p.Path("next.seq");
    WriteFile(path, "OPEN");
    p.Frame().OpenDocumentFile(path);
    QCOMPARE(p.prompts.Texts(), QStringList{U("シーケンスへの変更を保存しますか？")});
    QVERIFY(g_pSeqFrame != old);
    QCOMPARE(g_pSeqFrame->windowTitle(), U("シーケンス-[next.seq]"));
    QCOMPARE(g_pSeqView->toPlainText(), QStringLiteral("OPEN"));
    QCOMPARE(p.Frame().MdiArea()->subWindowList().size(), 4);
    QVERIFY(!g_pSeqFrame->Doc()->IsModified());
}

void StartupTest::cancellingTheOldPromptKeepsTheOldWindow() {
    Program p;
    QVERIFY(p.Start());
    p.SetSequence("END");
    CChildFrame* old = g_pSeqFrame;
    p.prompts.answers = {IDCANCEL};
    QVERIFY(p.Frame().OnFileNew() == nullptr);
    QCOMPARE(g_pSeqFrame, old);
    QCOMPARE(g_pSeqView->toPlainText(), QStringLiteral("END"));
    QCOMPARE(p.Frame().MdiArea()->subWindowList().size(), 4);
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
