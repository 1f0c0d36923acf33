// The desktop in daily use: which window stays active, what the status bar
// says, where the windows open and how they are remembered, the window menu,
// tiling and icons, the compile-progress window and the file dialogs.
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QUrl>

#include "GuiTestSupport.h"
#include "dialogs/CompileProgressDlg.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

class DesktopTest : public QObject {
    Q_OBJECT
  private slots:
    void sequenceWindowStaysActiveAfterOpenAndRun_data();
    void sequenceWindowStaysActiveAfterOpenAndRun();
    void fullSequenceSaysWhyInTheStatusBar_data();
    void fullSequenceSaysWhyInTheStatusBar();
    void noWindowOffersClose();
    void startupPictureStandsAboveTheMainWindow();
    void compileProgressIsPaintedAsItGoes();
    void compileProgressShowsDuringALongCompile();
    void dataSaveAsProposesTheNameTheClosePromptDoes_data();
    void dataSaveAsProposesTheNameTheClosePromptDoes();
    void sequenceDialogsOfferEveryFile();
    void statusBarFollowsTheFileOpened();
    void windowsOpenAtSizesToWorkWith();
    void placementsAreRememberedInTheProfile();
    void maximisedWindowsComeBackMaximised();
    void unusableStoredPlacementsFallBackToDefaults_data();
    void unusableStoredPlacementsFallBackToDefaults();
    void windowMenuListsTheWindows();
    void iconsStayInSightOfTheOtherWindows();
};

// What the window shows on the screen now (its painted buffer), against what
// it would show painted afresh from its present state.
static bool ScreenShowsCurrentState(QWidget* w) {
    const QImage onScreen = w->screen()->grabWindow(w->winId()).toImage();
    const QImage current = w->grab().toImage();
    return !onScreen.isNull() && onScreen.convertToFormat(QImage::Format_RGB32) ==
                                     current.convertToFormat(QImage::Format_RGB32);
}

// The window manager deactivates and activates the frame (another program,
// a dialog): the frame's focus decides which child window is active then.
static void ReactivateFrame(CMainFrame& frame) {
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&frame);
    QTest::qWait(10);
}

void DesktopTest::sequenceWindowStaysActiveAfterOpenAndRun_data() {
    QTest::addColumn<int>("comp");    // the compile-progress window shown or not
    QTest::addColumn<bool>("bDrop");  // the second file dropped, else File Open
    QTest::newRow("opened, with compile progress") << 1 << false;
    QTest::newRow("dropped, with compile progress") << 1 << true;
    QTest::newRow("opened, without") << 0 << false;
}

void DesktopTest::sequenceWindowStaysActiveAfterOpenAndRun() {
    QFETCH(int, comp);
    QFETCH(bool, bDrop);
    Program p;
    p.profileText =
        "[通信ポート]\nCOM1=loop\n[システム環境]\nComp=" + QByteArray::number(comp) + "\n";
    const QString first = p.Path("first.seq"), second = p.Path("second.seq");
    WriteFile(first, "END");
    WriteFile(second, "PORT(1)\r\nOPEN\r\nSENDS(\"A\")\r\nEND");
    QVERIFY(p.Start({first}));
    // The second sequence replaces the first, so its window comes last in
    // the MDI area, after the data windows.
    if (bDrop) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(second)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&p.Frame(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&p.Frame(), &drop);
    } else {
        p.prompts.paths = {second};
        p.Frame().ExecuteCommand(cmd::FileOpen);
    }
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[second.seq]"));
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    QVERIFY(p.WaitStopped());
    ReactivateFrame(p.Frame());
    QCOMPARE(p.Frame().MdiArea()->activeSubWindow(), Windows().SeqFrame());
    QCOMPARE(QApplication::focusWidget(), Windows().SeqView());
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileNew));
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileOpen));
}

void DesktopTest::fullSequenceSaysWhyInTheStatusBar_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("a typed key") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("a paste") << 2;
    QTest::newRow("an input method") << 3;
}

void DesktopTest::fullSequenceSaysWhyInTheStatusBar() {
    QFETCH(int, way);
    Program p;
    QVERIFY(p.Start());
    // 18,334 lines "A" with CR LF between them: exactly 55,000 bytes.
    QStringList lines;
    for (int i = 0; i < 18334; ++i) lines << "A";
    p.SetSequence(lines.join('\n'));
    CSeqEditView* pView = Windows().SeqView();
    pView->moveCursor(QTextCursor::End);
    QTest::keyClick(pView, Qt::Key_Left);
    QCOMPARE(Windows().Caret().nTextBytes, 55000L);
    QVERIFY(p.Frame().MessageText().isEmpty());
    if (way == 0) {
        QTest::keyClick(pView, Qt::Key_B);
    } else if (way == 1) {
        QTest::keyClick(pView, Qt::Key_Return);
    } else if (way == 2) {
        QApplication::clipboard()->setText("XY");
        pView->paste();
    } else {
        QInputMethodEvent composed;
        composed.setCommitString(U("漢"));
        QApplication::sendEvent(pView, &composed);
    }
    QCOMPARE(pView->toPlainText(), lines.join('\n'));
    QCOMPARE(p.Frame().MessageText(), U("シーケンスは 55000 バイトまでです。これ以上入力できません "
                                        "(削除してから入力して下さい)。"));
}

void DesktopTest::statusBarFollowsTheFileOpened() {
    Program p;
    QVERIFY(p.Start());
    p.SetSequence("PORT(1)");
    QTest::keyClick(Windows().SeqView(), Qt::Key_End);
    QCOMPARE(p.Frame().PositionText(), U("1/1 行､8 列､7 バイト"));
    auto* pane = p.Frame().findChild<QLabel*>("PositionPane");
    QCOMPARE(pane->text(), U("1/1 行､8 列､7 バイト"));
    // Opened while the frame is not the active window (as when a file
    // dialog has just closed): the panes follow the new text at once.
    QApplication::setActiveWindow(nullptr);
    const QString path = p.Path("three.seq");
    WriteFile(path, "OPEN\r\nSENDS(\"AB\")\r\nEND");
    QVERIFY(p.Frame().OpenDocumentFile(path));
    QCOMPARE(p.Frame().PositionText(), U("1/3 行､1 列､22 バイト"));
    QCOMPARE(pane->text(), p.Frame().PositionText());
}

void DesktopTest::dataSaveAsProposesTheNameTheClosePromptDoes_data() {
    QTest::addColumn<QString>("seqFile");   // empty: a new sequence
    QTest::addColumn<QString>("savedAs");   // the log saved before, or empty
    QTest::addColumn<QString>("proposed");  // empty: the path saved to
    QTest::newRow("new sequence") << ""
                                  << "" << U("新規作成.log");
    QTest::newRow("sequence with a file") << "trial.seq"
                                          << ""
                                          << "trial.log";
    QTest::newRow("log saved before") << "trial.seq"
                                      << "kept.txt"
                                      << "";
}

void DesktopTest::dataSaveAsProposesTheNameTheClosePromptDoes() {
    QFETCH(QString, seqFile);
    QFETCH(QString, savedAs);
    QFETCH(QString, proposed);
    Program p;
    QVERIFY(p.Start(seqFile.isEmpty() ? QStringList{} : QStringList{p.Path(seqFile)}));
    if (!savedAs.isEmpty()) proposed = p.Path(savedAs);  // the full path of the save
    Windows().LogView()->Monitor()->AppendLine("LOGGED");
    Windows().LogView()->FlushPending();
    p.Frame().MdiArea()->setActiveSubWindow(Windows().LogFrame());
    if (!savedAs.isEmpty()) {
        p.prompts.paths = {p.Path(savedAs)};
        p.Frame().ExecuteCommand(cmd::FileSaveAs);
    }
    p.prompts.dialogs.clear();
    p.Frame().ExecuteCommand(cmd::FileSaveAs);
    QCOMPARE(p.prompts.dialogs.size(), size_t(1));
    QCOMPARE(p.prompts.dialogs[0].initialName, proposed);
    // The close prompt proposes the same.
    p.prompts.answers = {IDYES};
    QVERIFY(!p.Frame().close());
    QCOMPARE(p.prompts.dialogs.size(), size_t(2));
    QCOMPARE(p.prompts.dialogs[1].initialName, proposed);
}

void DesktopTest::sequenceDialogsOfferEveryFile() {
    Program p;
    QVERIFY(p.Start());
    p.Frame().ExecuteCommand(cmd::FileOpen);
    p.Frame().MdiArea()->setActiveSubWindow(Windows().SeqFrame());
    p.Frame().ExecuteCommand(cmd::FileSaveAs);
    QCOMPARE(p.prompts.dialogs.size(), size_t(2));
    // Open offers the record files as well, which open in the timeline window.
    QCOMPARE(p.prompts.dialogs[0].filter.split(";;"),
             (QStringList{U("ｼｰｹﾝｽ ﾌｧｲﾙ(*.seq)"), U("記録ファイル (*.journal)"),
                          U("すべてのファイル (*.*)")}));
    QCOMPARE(p.prompts.dialogs[1].filter.split(";;"),
             (QStringList{U("ｼｰｹﾝｽ ﾌｧｲﾙ(*.seq)"), U("すべてのファイル (*.*)")}));
}

// The compile gives the event loop no turn of its own between two lines, so
// each change must be on the screen when the call returns.
void DesktopTest::compileProgressIsPaintedAsItGoes() {
    Program p;
    QVERIFY(p.Start());
    CCompileProgressDlg dialog(&p.Frame());
    QVERIFY(dialog.windowHandle()->isExposed());
    QVERIFY(ScreenShowsCurrentState(&dialog));
    for (int nPos : {1, 37, 99, 100}) {
        dialog.ShowPosition(nPos);
        dialog.ShowLine(
            QByteArray::number(nPos * 550).append(" \x8d\x73\x96\xda  SENDS").constData());
        QVERIFY2(ScreenShowsCurrentState(&dialog), qPrintable(dialog.PercentText()));
    }
    QCOMPARE(dialog.PercentText(), QStringLiteral("100%"));
}

void DesktopTest::compileProgressShowsDuringALongCompile() {
    Program p;
    p.profileText = "[通信ポート]\nCOM1=loop\n[システム環境]\nComp=1\n";
    QVERIFY(p.Start());
    QStringList lines;
    for (int i = 0; i < 40000; ++i)
        lines << (i % 2 ? QStringLiteral("% note") : QStringLiteral("SENDS(\"A\")"));
    lines << "END";
    p.SetSequence(lines.join('\n'));
    // Looked at from the events the compile lets through.
    int nLooks = 0, nPainted = 0;
    QTimer look;
    look.setInterval(5);
    connect(&look, &QTimer::timeout, [&] {
        auto* dialog = p.Frame().findChild<CCompileProgressDlg*>();
        if (!dialog || !dialog->isVisible() || dialog->BarPosition() == 0) return;
        ++nLooks;
        if (ScreenShowsCurrentState(dialog) && !dialog->LineText().isEmpty()) ++nPainted;
    });
    look.start();
    p.Frame().ExecuteCommand(cmd::Run);
    look.stop();
    QVERIFY(p.Frame().Engine().IsRunning() || p.WaitStopped());
    QVERIFY2(p.prompts.boxes.empty(), qPrintable(p.prompts.Texts().join('|')));
    QVERIFY(nLooks > 0);
    QCOMPARE(nPainted, nLooks);
}

void DesktopTest::startupPictureStandsAboveTheMainWindow() {
    // The order in which the windows are shown: the window system stacks
    // the one shown last on top.
    struct ShowOrder : QObject {
        QStringList shown;
        bool eventFilter(QObject* watched, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(watched);
            if (e->type() == QEvent::Show && w && w->isWindow())
                shown << (w->windowType() == Qt::SplashScreen ? "picture"
                                                              : w->metaObject()->className());
            return false;
        }
    } order;
    Program p;
    // A frame placed off the screen's centre.
    WriteFile(p.Path("Pelnor.ini"), p.profileText + "[ウィンドウ配置]\nメイン=20,30,500,400,0\n");
    CPelnorApp app({"pelnor"}, p.Path("Pelnor.ini").toStdString());
    qApp->installEventFilter(&order);
    QVERIFY(app.InitInstance());
    QTRY_VERIFY(order.shown.contains("picture"));
    qApp->removeEventFilter(&order);
    QVERIFY(IsStartupWindowShown());
    QCOMPARE(order.shown.indexOf("pelnor::CMainFrame"), 0);
    QCOMPARE(order.shown.count("picture"), 1);
    QWidget* picture = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::SplashScreen && w->isVisible()) picture = w;
    QVERIFY(picture);
    // Kept above its main window by the window system, and centred over it
    // (a window manager may add its frame's title bar afterwards).
    QVERIFY(picture->windowHandle()->transientParent() == app.MainFrame()->windowHandle());
    const QPoint offCentre =
        picture->frameGeometry().center() - app.MainFrame()->frameGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 32,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    QTRY_VERIFY_WITH_TIMEOUT(!IsStartupWindowShown(), 5000);
    app.MainFrame()->close();
}

void DesktopTest::noWindowOffersClose() {
    Program p;
    QVERIFY(p.Start());
    for (WindowKind kind : {WindowKind::Seq, WindowKind::Send, WindowKind::Recv, WindowKind::Log}) {
        CChildFrame* f = Windows().Frame(kind);
        QStyleOptionTitleBar bar;
        bar.initFrom(f);
        bar.rect = QRect(0, 0, 300, 24);
        bar.titleBarFlags = f->windowFlags();
        bar.subControls = QStyle::SC_All;
        // The application's style would have one; the window's has none.
        QVERIFY(!QApplication::style()
                     ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, f)
                     .isEmpty());
        QVERIFY(f->style()
                    ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, f)
                    .isEmpty());
        QStringList items;
        for (const QAction* action : f->systemMenu()->actions()) {
            items << action->text();
            QVERIFY(!action->shortcuts().contains(QKeySequence(QKeySequence::Close)));
        }
        QVERIFY2(!items.join('|').contains(U("閉じる")), qPrintable(items.join('|')));
        QVERIFY(!items.isEmpty() && !items.last().isEmpty());  // no separator left at the end
    }
}

void DesktopTest::windowsOpenAtSizesToWorkWith() {
    Program p;
    QVERIFY(p.Start());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = p.Frame().geometry();
    QCOMPARE(frame.width(), screen.width() * 3 / 4);
    QCOMPARE(frame.height(), screen.height() * 3 / 4);
    QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
    // The sequence window fills the area above the data windows' icons.
    const QRect area = p.Frame().MdiArea()->viewport()->rect();
    const QRect seq = Windows().SeqFrame()->geometry();
    const int nIconTop = Windows().SendFrame()->geometry().top();
    QCOMPARE(seq, QRect(0, 0, area.width(), nIconTop));
    QVERIFY(nIconTop > area.height() * 3 / 4);
    // A data window restored gets a size to work with.
    Windows().RecvFrame()->showNormal();
    QVERIFY(Windows().RecvFrame()->width() >= area.width() / 2);
    QVERIFY(Windows().RecvFrame()->height() >= area.height() / 3);
    QVERIFY(area.contains(Windows().RecvFrame()->geometry()));
}

void DesktopTest::placementsAreRememberedInTheProfile() {
    Program p;
    QVERIFY(p.Start());
    const QRect framePlace(40, 30, 700, 500);
    p.Frame().setGeometry(framePlace);
    const QRect seqPlace(10, 5, 300, 200), sendPlace(200, 40, 350, 220);
    Windows().SeqFrame()->setGeometry(seqPlace);
    Windows().SendFrame()->showNormal();
    Windows().SendFrame()->setGeometry(sendPlace);
    const QRect logPlace(30, 20, 320, 180);
    Windows().LogFrame()->showNormal();
    Windows().LogFrame()->setGeometry(logPlace);
    Windows().LogFrame()->showMaximized();
    QVERIFY(p.Frame().close());
    const QString ini = QString::fromUtf8(ReadFile(p.Path("Pelnor.ini")));
    QVERIFY2(ini.contains(U("[ウィンドウ配置]")), qPrintable(ini));
    QVERIFY2(ini.contains(U("シーケンス=10,5,300,200,0")), qPrintable(ini));
    QVERIFY2(ini.contains(U("送信データ=200,40,350,220,0")), qPrintable(ini));
    QVERIFY2(ini.contains(U("ログデータ=30,20,320,180,2")), qPrintable(ini));
    QVERIFY2(ini.contains(U("受信データ=")) && ini.contains(U(",1\n")), qPrintable(ini));

    // A new frame on the same profile opens as the last one ended.
    CMainFrame second(p.app->Profile(), p.app->Ports());
    second.ShowPlaced();
    QVERIFY(second.OnFileNew());
    CWindowRegistry& windows = second.Windows();
    QCOMPARE(second.geometry(), framePlace);
    QCOMPARE(windows.SendFrame()->geometry(), sendPlace);
    QVERIFY(!windows.SendFrame()->isMinimized());
    QVERIFY(windows.RecvFrame()->isMinimized());
    // The log came back maximised; as in every MDI program, the sequence
    // window activated after it takes the maximised state over. Restored,
    // each has its own place again.
    QVERIFY(windows.SeqFrame()->isMaximized());
    windows.SeqFrame()->showNormal();
    QCOMPARE(windows.SeqFrame()->geometry(), seqPlace);
    QCOMPARE(windows.LogFrame()->geometry(), logPlace);
    // A sequence opened later takes the place of the one it replaces.
    const QString path = p.Path("next.seq");
    WriteFile(path, "END");
    QVERIFY(second.OpenDocumentFile(path));
    QCOMPARE(windows.SeqFrame()->geometry(), seqPlace);
    p.prompts.nDefaultAnswer = IDNO;
    second.close();
}

void DesktopTest::maximisedWindowsComeBackMaximised() {
    Program p;
    QVERIFY(p.Start());
    const QRect framePlace(60, 50, 640, 480), seqPlace(5, 5, 280, 190);
    p.Frame().setGeometry(framePlace);
    Windows().SeqFrame()->setGeometry(seqPlace);
    Windows().SeqFrame()->showMaximized();
    p.Frame().showMaximized();
    QTRY_VERIFY(p.Frame().isMaximized());
    QVERIFY(p.Frame().close());
    const QString ini = QString::fromUtf8(ReadFile(p.Path("Pelnor.ini")));
    // The normal rectangles are kept, to come back to from the maximised state.
    QVERIFY2(ini.contains(U("メイン=60,50,640,480,2")), qPrintable(ini));
    QVERIFY2(ini.contains(U("シーケンス=5,5,280,190,2")), qPrintable(ini));

    CMainFrame second(p.app->Profile(), p.app->Ports());
    second.ShowPlaced();
    QVERIFY(second.OnFileNew());
    QTRY_VERIFY(second.isMaximized());
    QCOMPARE(second.normalGeometry(), framePlace);
    QVERIFY(second.Windows().SeqFrame()->isMaximized());
    second.Windows().SeqFrame()->showNormal();
    QCOMPARE(second.Windows().SeqFrame()->geometry(), seqPlace);
    second.close();
}

void DesktopTest::unusableStoredPlacementsFallBackToDefaults_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("off every screen") << QByteArray("-5000,-5000,700,500,0");
    QTest::newRow("too small") << QByteArray("10,10,20,10,0");
    QTest::newRow("not numbers") << QByteArray("a,b,c,d,e");
    QTest::newRow("missing fields") << QByteArray("10,10,700");
    QTest::newRow("unknown state") << QByteArray("10,10,700,500,7");
}

void DesktopTest::unusableStoredPlacementsFallBackToDefaults() {
    QFETCH(QByteArray, value);
    Program p;
    p.profileText += "[ウィンドウ配置]\nメイン=" + value + "\nシーケンス=" + value + "\n";
    QVERIFY(p.Start());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(p.Frame().size(), QSize(screen.width() * 3 / 4, screen.height() * 3 / 4));
    const QRect area = p.Frame().MdiArea()->viewport()->rect();
    QCOMPARE(Windows().SeqFrame()->geometry().width(), area.width());
}

void DesktopTest::windowMenuListsTheWindows() {
    Program p;
    QVERIFY(p.Start());
    QMenu* menu = p.Frame().menuBar()->actions()[2]->menu();
    auto entries = [menu] {
        emit menu->aboutToShow();
        QList<QAction*> list;
        for (QAction* a : menu->actions())
            if (a->text().startsWith('&') && a->text().at(1).isDigit()) list << a;
        return list;
    };
    QList<QAction*> list = entries();
    QStringList texts;
    for (QAction* a : list) texts << a->text();
    QCOMPARE(texts, (QStringList{U("&1 シーケンス-[新規作成]"), U("&2 送信データ"),
                                 U("&3 受信データ"), U("&4 ログデータ")}));
    QVERIFY(list[0]->isChecked() && !list[1]->isChecked() && !list[3]->isChecked());
    // Choosing a minimised window restores and activates it.
    list[2]->trigger();
    QCOMPARE(p.Frame().MdiArea()->activeSubWindow(), Windows().RecvFrame());
    QVERIFY(!Windows().RecvFrame()->isMinimized());
    list = entries();  // shown again: the list is built anew, not added to
    QCOMPARE(list.size(), 4);
    QVERIFY(list[2]->isChecked() && !list[0]->isChecked());
    // A replaced sequence window moves to the end, under its new title.
    const QString path = p.Path("b&w.seq");
    WriteFile(path, "END");
    p.Frame().OpenDocumentFile(path);
    list = entries();
    QCOMPARE(list.size(), 4);
    QCOMPARE(list[3]->text(), U("&4 シーケンス-[b&&w.seq]"));
    QVERIFY(list[3]->isChecked());
}

void DesktopTest::iconsStayInSightOfTheOtherWindows() {
    Program p;
    QVERIFY(p.Start());
    QMdiArea* area = p.Frame().MdiArea();
    // The sequence window made to cover everything, icons included.
    Windows().SeqFrame()->setGeometry(area->viewport()->rect());
    Windows().SeqFrame()->raise();
    QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).last(), Windows().SeqFrame());
    p.Frame().ExecuteCommand(cmd::WindowArrange);
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    QCOMPARE(stack.first(), Windows().SeqFrame());  // below every icon
    for (QMdiSubWindow* w : stack.mid(1)) QVERIFY(w->isMinimized() && w->isVisible());
    // Cascading keeps them in sight as well.
    Windows().SendFrame()->showNormal();
    p.Frame().ExecuteCommand(cmd::WindowCascade);
    for (CChildFrame* f : {Windows().RecvFrame(), Windows().LogFrame()}) {
        QVERIFY(f->isMinimized());
        for (CChildFrame* open : {Windows().SeqFrame(), Windows().SendFrame()})
            QVERIFY(!open->geometry().intersects(f->geometry()) ||
                    area->subWindowList(QMdiArea::StackingOrder).indexOf(f) >
                        area->subWindowList(QMdiArea::StackingOrder).indexOf(open));
    }
    // The frame made taller and lower again: the icons keep to the bottom edge.
    for (int nHeight : {p.Frame().height() + 120, p.Frame().height() - 60}) {
        p.Frame().resize(p.Frame().width(), nHeight);
        QTRY_COMPARE(Windows().LogFrame()->geometry().bottom(), area->viewport()->rect().bottom());
    }
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
