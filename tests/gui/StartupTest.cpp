// Start-up: the window chain, its titles, the command line, the profile's
// defaults, automatic run and automatic end, and replacing the sequence window.
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "GuiTestSupport.h"
#include "app/RecentFiles.h"
#include "comm/PortMap.h"
#include "dialogs/PortMapDlg.h"
#include "exec/SeqEngine.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

// Starts the whole desktop program under different profiles, command lines and files, and checks
// what start-up and later file commands leave behind. A test builds its own Program, adds profile
// text or files while it is not yet started, calls Start(), and then reads the windows, the
// settings and the prompts. Message boxes and file dialogs are recorded in p.prompts, where a test
// can also queue answers, so an empty record shows that the user was asked nothing. Windows() and
// TheDesktopSettings() are shared by whatever program is running, so one Program has to be gone
// before the next is made.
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
    void menuBarsHoldEveryItem();
    void portMapDialogStoresItsChoices();
    void portMapDialogOffersAnAdapterByEveryName();
    void newSequenceAsksForTheOldOne();
    void cancellingTheOldPromptKeepsTheOldWindow();
    void windowMenuArrangesIconsAndTiles();
    void fileThatCannotBeOpenedOrCreatedIsRefused_data();
    void fileThatCannotBeOpenedOrCreatedIsRefused();
    void droppedFileOpensAsTheSequence_data();
    void droppedFileOpensAsTheSequence();
    void aboutBoxShowsTheProgramIconAndVersion();
};

void StartupTest::chainBuildsFourWindowsInOrder() {
    Program p;
    QVERIFY(p.Start());
    // The pointers are checked first because the lines below use them directly.
    QVERIFY(Windows().SeqFrame() && Windows().SendFrame() && Windows().RecvFrame() &&
            Windows().LogFrame());
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[新規作成]"));
    QCOMPARE(Windows().SendFrame()->windowTitle(), U("送信データ"));
    QCOMPARE(Windows().RecvFrame()->windowTitle(), U("受信データ"));
    QCOMPARE(Windows().LogFrame()->windowTitle(), U("ログデータ"));
    QCOMPARE(p.Frame().windowTitle(),
             U("Ｐｅｌｎｏｒ 【ＲＳ２３２Ｃ汎用シュミレータ】-[新規作成]"));
    for (CChildFrame* f : {Windows().SendFrame(), Windows().RecvFrame(), Windows().LogFrame()})
        QVERIFY(f->isMinimized());
    QVERIFY(!Windows().SeqFrame()->isMinimized());
    QCOMPARE(Windows().NextKind(), 9);
    // Creation order is the counter's order.
    const auto windows = p.Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.size(), 4);
    // The first and the last place are compared: the sequence window is made first and the log
    // window last.
    QCOMPARE(windows[0], Windows().SeqFrame());
    QCOMPARE(windows[3], Windows().LogFrame());
    // The sequence window is active, so New and Open are offered.
    QCOMPARE(p.Frame().MdiArea()->activeSubWindow(), Windows().SeqFrame());
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileNew));
    QVERIFY(p.prompts.boxes.empty());
    // With a data window active, New and Open are offered as well, as the recent files are.
    p.Frame().MdiArea()->setActiveSubWindow(Windows().RecvFrame());
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileNew));
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileOpen));
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileSave));
}

void StartupTest::missingFileOpensEmptySequenceOfThatName() {
    Program p;
    const QString path = p.Path("absent.seq");
    // A path that names no file is still a successful start: the name is taken over, but nothing
    // is written to disk until the first save.
    QVERIFY(p.Start({path}));
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[absent.seq]"));
    QCOMPARE(p.Frame().windowTitle(),
             U("Ｐｅｌｎｏｒ 【ＲＳ２３２Ｃ汎用シュミレータ】-[absent.seq]"));
    QVERIFY(Windows().SeqView()->document()->isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    // Saving creates it at that name without a dialog.
    p.SetSequence("END");
    // Save works on the active window, so the sequence window is made active before the command.
    Windows().SetActiveChild(Windows().SeqFrame());
    p.Frame().ExecuteCommand(cmd::FileSave);
    QVERIFY(p.prompts.dialogs.empty());
    // The text is written as it stands, with no line break added at the end.
    QCOMPARE(ReadFile(path), QByteArray("END"));
}

void StartupTest::firstStartWithoutProfileUsesDefaults() {
    Program p;
    // The test support fills in a profile text of its own; clearing it leaves the built-in
    // defaults to be seen.
    p.profileText.clear();
    QVERIFY(p.Start());
    QVERIFY(!TheDesktopSettings().bTopMost);
    QVERIFY(TheDesktopSettings().engine.bComp);
    QVERIFY(TheDesktopSettings().engine.bLine);
    QVERIFY(TheDesktopSettings().engine.bRunLine);
    QVERIFY(!TheDesktopSettings().bUserB);
    QVERIFY(!TheDesktopSettings().autoRun.bAutoRun);
    QVERIFY(TheDesktopSettings().autoRun.autoEnd == AutoEndState::Off);
    QVERIFY(!p.Frame().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void StartupTest::autoRunNeedsAFileOnTheCommandLine() {
    Program p;
    p.profileText += "AutoRun=1\nAutoEnd=1\n";
    QVERIFY(p.Start());
    // Both switches were set to 1 in the profile, yet they read as off: without a file to run,
    // start-up drops automatic run and automatic end together.
    QVERIFY(!TheDesktopSettings().autoRun.bAutoRun);
    QVERIFY(TheDesktopSettings().autoRun.autoEnd == AutoEndState::Off);
    // Gives a run that might have been queued during start-up time to begin, so that the next
    // check means something.
    QTest::qWait(50);
    QVERIFY(!p.Frame().Engine().IsRunning());
}

void StartupTest::autoRunAndEndCloseWithoutPrompts() {
    Program p;
    p.profileText += "AutoRun=1\nAutoEnd=1\n";
    const QString path = p.Path("auto.seq");
    // The loopback port returns the two bytes of AB, which is what RECEZ(2) waits for, so the
    // sequence reaches END without help.
    WriteFile(path, "PORT(1)\r\nOPEN\r\nSENDS(\"AB\")\r\nRECEZ(2)\r\n% done\r\nEND\r\n");
    QVERIFY(p.Start({path}));
    QVERIFY(TheDesktopSettings().autoRun.bAutoRun);
    // Automatic end is armed at start-up and acts later, when the sequence reaches END; that is
    // why the closing below is polled.
    QVERIFY(TheDesktopSettings().autoRun.autoEnd == AutoEndState::Armed);
    // The run fills the data windows (so they count as modified), then END closes everything.
    QTRY_VERIFY_WITH_TIMEOUT(!p.Frame().isVisible(), 5000);
    QVERIFY2(p.prompts.boxes.empty(), qPrintable(p.prompts.Texts().join('|')));
    QVERIFY(p.prompts.dialogs.empty());
    // The child windows are gone too, including the modified ones, and no question to save them
    // was recorded.
    QVERIFY(p.Frame().MdiArea()->subWindowList().isEmpty());
}

void StartupTest::autoRunWithCompileErrorStaysOpen() {
    Program p;
    // The same switches as in the run that closes itself, so the difference in outcome comes from
    // the faulty second line alone.
    p.profileText += "AutoRun=1\nAutoEnd=1\n";
    const QString path = p.Path("bad.seq");
    WriteFile(path, "PORT(1)\r\nNO_SUCH_STATEMENT\r\nEND\r\n");
    QVERIFY(p.Start({path}));
    QTRY_COMPARE_WITH_TIMEOUT(p.prompts.boxes.size(), size_t(1), 3000);
    QCOMPARE(p.prompts.boxes[0].icon, MsgIcon::Stop);
    // A compile error turns both switches off again. Were automatic end still armed, a later run
    // that the user starts after mending the text would close the program at its END.
    QVERIFY(!TheDesktopSettings().autoRun.bAutoRun);
    QVERIFY(TheDesktopSettings().autoRun.autoEnd == AutoEndState::Off);
    QVERIFY(p.Frame().isVisible());
    QVERIFY(!Windows().SeqView()->isReadOnly());
}

void StartupTest::profileSettingsTakeEffect() {
    Program p;
    p.profileText += "TopMost=1\nLine=0\nRunLine=0\n";
    QVERIFY(p.Start());
    const EngineSettings& engine = TheDesktopSettings().engine;
    // Comp is not among the lines added above; it is off through the profile text of the test
    // support, while a start without a profile has it on.
    QVERIFY(TheDesktopSettings().bTopMost && !engine.bLine && !engine.bRunLine && !engine.bComp);
    QVERIFY(p.Frame().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void StartupTest::childWindowsCannotBeClosedByTheUser() {
    Program p;
    QVERIFY(p.Start());
    for (CChildFrame* f : {Windows().SeqFrame(), Windows().SendFrame(), Windows().RecvFrame(),
                           Windows().LogFrame()}) {
        // Both ways are covered: the title bar offers no close button, and a close() from code is
        // refused by returning false.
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
    // The newest file comes first, and the one named on the command line counts as opened too.
    const QStringList expected{second, first};
    QCOMPARE(p.Frame().RecentFiles().Files(), expected);
    // The commands follow the list from FileMru1 upwards: +0 is second.seq and +1 is first.seq.
    // With two files in the list, +2 has nothing to open and stays disabled.
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileMru1 + 1));
    QVERIFY(!p.Frame().IsCommandEnabled(cmd::FileMru1 + 2));
    // Written at once: a new start reads the same list.
    const QByteArray profile = ReadFile(p.Path("Pelnor.ini"));
    // The profile numbers its entries from 1, so File1 belongs to the command FileMru1 + 0.
    QVERIFY(profile.contains(("File1=" + second).toUtf8()));
    QVERIFY(profile.contains(("File2=" + first).toUtf8()));
    // Choosing an entry opens it.
    p.Frame().ExecuteCommand(cmd::FileMru1 + 1);
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[first.seq]"));
}

void StartupTest::menuBarsHoldEveryItem() {
    Program p;
    QVERIFY(p.Start());
    QMenuBar* bar = p.Frame().menuBar();
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    QCOMPARE(titles, (QStringList{U("ﾌｧｲﾙ(&F)"), U("編集(&E)"), U("ｳｨﾝﾄﾞｳ(&W)"), U("ﾃﾞﾊﾞｯｸﾞ(&D)"),
                                  U("ｵﾌﾟｼｮﾝ(&O)"), U("ﾍﾙﾌﾟ(&H)")}));
    // Turns a menu into the list of its command numbers. An action without data gives 0 as well,
    // because an empty QVariant converts to 0, so separators and the placeholder look alike in the
    // list.
    auto ids = [&](int nMenu) {
        QList<int> list;
        for (QAction* a : bar->actions()[nMenu]->menu()->actions())
            list << (a->isSeparator() ? 0 : a->data().toInt());
        return list;
    };
    // 0 stands for a separator; the greyed recent-file placeholder has no id.
    QCOMPARE(ids(0), (QList<int>{57600, 57601, 57603, 57604, 0, 57607, 57606, 0, 0, 0, 57665}));
    QCOMPARE(ids(1),
             (QList<int>{57643, 57644, 0, 57635, 57634, 57637, 57642, 0, 57636, 57640, 57641}));
    QCOMPARE(ids(2), (QList<int>{204, 3860, 3804, 0, 57650, 57651, 57649}));
    QCOMPARE(ids(3), (QList<int>{3784, 3850, 0, 3851, 3852, 3853, 3854, 0, 3855, 3863, 3856, 0,
                                 3857, 3858, 3859}));
    // The comparison stops after six entries; whatever follows them in this menu is not checked
    // here.
    QCOMPARE(ids(4).mid(0, 6), (QList<int>{3799, 0, 57696, 3800, 3801, 3802}));
    QCOMPARE(ids(5), (QList<int>{57667, 0, 57664}));
    QCOMPARE(bar->actions()[0]->menu()->actions()[0]->text(), U("新規作成(&N)...\tCtrl+N"));
    // Index 5 counts the separator at index 1, so this is the entry with the number 3802.
    QCOMPARE(bar->actions()[4]->menu()->actions()[5]->text(), U("ロ   グ  画面ﾌｫﾝﾄ 変更(&L)"));
}

void StartupTest::portMapDialogStoresItsChoices() {
    Program p;
    QVERIFY(p.Start());
    // The dialog is built and accepted directly instead of being executed, so no modal loop has to
    // be served. It works on the running program's own port map and profile, which is where the
    // result is looked for.
    CPortMapDlg dialog(p.app->Ports(), p.app->Profile(), &p.Frame());
    // Boxes are numbered like the ports, from 1.
    QCOMPARE(dialog.DeviceBox(1)->currentText(), QStringLiteral("loop"));
    QCOMPARE(dialog.DeviceBox(2)->currentText(), QStringLiteral("/dev/ttyS1"));
    dialog.DeviceBox(2)->setCurrentText("/dev/ttyUSB3");
    dialog.accept();
    // accept() has to reach two places: the port map, so that the choice holds in this program,
    // and the profile file, so that the next start finds it.
    QCOMPARE(p.app->Ports().Device(2), std::string("/dev/ttyUSB3"));
    QVERIFY(ReadFile(p.Path("Pelnor.ini")).contains("COM2=/dev/ttyUSB3"));
}

// One USB adapter in a made-up /sys and /dev tree: the dialog offers its
// node, its by-id name and its identity, each with its description.
void StartupTest::portMapDialogOffersAnAdapterByEveryName() {
    QTemporaryDir root;
    // The tree copies the layout Linux uses: the tty node lies below the interface directory
    // 1-2:1.0, and the vendor, product and serial files lie one level above that, in the directory
    // of the adapter itself.
    const QString usb = root.filePath("sys/devices/usb1/1-2");
    QVERIFY(QDir().mkpath(usb + "/1-2:1.0/ttyUSB0"));
    QVERIFY(QDir().mkpath(root.filePath("sys/class/tty/ttyUSB0")));
    QVERIFY(QDir().mkpath(root.filePath("dev/serial/by-id")));
    for (auto [name, value] : {std::pair{"idVendor", "0403"},
                               {"idProduct", "6001"},
                               {"product", "FT232R"},
                               {"serial", "A10KZP3X"}})
        WriteFile(usb + "/" + name, value);
    // This link leads from the tty's class entry to its place in the device tree, from where the
    // adapter's files can be found by going up.
    QVERIFY(QFile::link(usb + "/1-2:1.0/ttyUSB0", root.filePath("sys/class/tty/ttyUSB0/device")));
    QVERIFY(QFile::link("../../ttyUSB0", root.filePath("dev/serial/by-id/usb-FT232R-port0")));
    // Set before the program starts, so that the devices of the test machine do not get into the
    // list.
    qputenv("PELNOR_DEVICE_ROOT", root.path().toLocal8Bit());
    Program p;
    QVERIFY(p.Start());
    CPortMapDlg dialog(p.app->Ports(), p.app->Profile(), &p.Frame());
    // The boxes must have been filled by now, since the made-up tree is no longer named from here
    // on. Unsetting it also keeps it from the tests that follow.
    qunsetenv("PELNOR_DEVICE_ROOT");
    QComboBox* box = dialog.DeviceBox(3);
    QStringList names;
    for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
    // The paths are offered as they would read on a real system, without the temporary root in
    // front. The identity joins vendor, product and serial: 0403, 6001 and A10KZP3X give
    // usb:0403:6001:A10KZP3X.
    QCOMPARE(names, (QStringList{"loop", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FT232R-port0",
                                 "usb:0403:6001:A10KZP3X"}));
    QVERIFY(box->itemData(3, Qt::ToolTipRole).toString().contains("0403:6001"));
    // Index 3 is the identity, the last of the four names, and it is stored as that text, not
    // turned into a device path.
    box->setCurrentIndex(3);
    dialog.accept();
    QCOMPARE(p.app->Ports().Device(3), std::string("usb:0403:6001:A10KZP3X"));
}

void StartupTest::newSequenceAsksForTheOldOne() {
    Program p;
    QVERIFY(p.Start());
    p.SetSequence("END");
    CChildFrame* old = Windows().SeqFrame();
    QVERIFY(old->Doc()->IsModified());
    // IDNO discards the old text, so the opening goes ahead without a save.
    p.prompts.answers = {IDNO};
    const QString path = p.Path("next.seq");
    WriteFile(path, "OPEN");
    p.Frame().OpenDocumentFile(path);
    QCOMPARE(p.prompts.Texts(), QStringList{U("シーケンスへの変更を保存しますか？")});
    // From here on the old pointer is just compared, not used: its window has been replaced. The
    // count of four below shows that the new window took its place and did not join it.
    QVERIFY(Windows().SeqFrame() != old);
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[next.seq]"));
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("OPEN"));
    QCOMPARE(p.Frame().MdiArea()->subWindowList().size(), 4);
    QVERIFY(!Windows().SeqFrame()->Doc()->IsModified());
}

void StartupTest::cancellingTheOldPromptKeepsTheOldWindow() {
    Program p;
    QVERIFY(p.Start());
    p.SetSequence("END");
    CChildFrame* old = Windows().SeqFrame();
    // The text set above leaves the sequence modified, so New asks first. Cancelling must end the
    // command before the old window is touched, and the caller sees that as a null result.
    p.prompts.answers = {IDCANCEL};
    QVERIFY(p.Frame().OnFileNew() == nullptr);
    QCOMPARE(Windows().SeqFrame(), old);
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("END"));
    QCOMPARE(p.Frame().MdiArea()->subWindowList().size(), 4);
}

void StartupTest::windowMenuArrangesIconsAndTiles() {
    Program p;
    QVERIFY(p.Start());
    QMdiArea* area = p.Frame().MdiArea();
    const QRect viewport = area->viewport()->rect();
    const QRect place(10, 10, 200, 150);
    Windows().SeqFrame()->setGeometry(place);
    // Two icons are put out of line, so that arranging them has something to do.
    Windows().SendFrame()->move(120, 40);
    Windows().LogFrame()->move(30, 90);

    // Arranging the icons lines the minimised windows up along the bottom
    // edge and leaves every other window where it stands.
    p.Frame().ExecuteCommand(cmd::WindowArrange);
    QCOMPARE(Windows().SeqFrame()->geometry(), place);
    // A default QRect is empty and intersects nothing, so the first icon passes; after that an
    // icon is compared with the one before it.
    QRect previous;
    for (CChildFrame* f : {Windows().SendFrame(), Windows().RecvFrame(), Windows().LogFrame()}) {
        QVERIFY(f->isMinimized());
        QCOMPARE(f->geometry().bottom(), viewport.bottom());
        QVERIFY(!f->geometry().intersects(previous));
        previous = f->geometry();
    }

    // Tiling one above the other gives the only open window the whole area
    // above the icons, which stay in sight.
    p.Frame().ExecuteCommand(cmd::WindowTile);
    // The top of an icon is also the height left for the open window. With an icon top of 570, for
    // example, the window covers rows 0 to 569 and ends right above the icons.
    const int nIconTop = Windows().SendFrame()->geometry().top();
    QCOMPARE(Windows().SeqFrame()->geometry(), QRect(0, 0, viewport.width(), nIconTop));
    for (CChildFrame* f : {Windows().SendFrame(), Windows().RecvFrame(), Windows().LogFrame()}) {
        QVERIFY(f->isMinimized());
        QVERIFY(!f->geometry().intersects(Windows().SeqFrame()->geometry()));
    }
}

void StartupTest::fileThatCannotBeOpenedOrCreatedIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");  // of the refusal, where it is ours
    // The parent folder is missing on purpose, so the file can be neither opened nor created.
    QTest::newRow("folder that does not exist") << "absent/a.seq" << QString();
    QTest::newRow("a folder itself") << "folder" << QString();
    // Refused without waiting in the open or reading without end.
    QTest::newRow("a FIFO nobody writes") << "fifo" << U("通常のファイルではありません");
    QTest::newRow("a link to /dev/zero") << "zero" << U("通常のファイルではありません");
}

void StartupTest::fileThatCannotBeOpenedOrCreatedIsRefused() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // Makes the three existing kinds in a program's own directory, whichever row is running. It is
    // called once for each Program, because their directories differ.
    auto makeKinds = [](const QString& dir) {
        QVERIFY(QDir(dir).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
        QVERIFY(QFile::link("/dev/zero", dir + "/zero"));
    };
    {  // named at start: the failure is reported and the program ends
        Program p;
        makeKinds(p.dir.path());
        QVERIFY(!p.Start({p.Path(name)}));
        QCOMPARE(p.prompts.boxes.size(), size_t(1));
        QVERIFY(p.prompts.boxes[0].text.startsWith(U("ファイル ") + p.Path(name) +
                                                   U(" を開けません。")));
        QVERIFY(p.prompts.boxes[0].text.contains(reason));
        QCOMPARE(p.prompts.boxes[0].icon, MsgIcon::Stop);
    }
    // Opened later: the sequence window in use stays, unasked, with its text.
    Program p;
    makeKinds(p.dir.path());
    QVERIFY(p.Start());
    p.SetSequence("END");
    CChildFrame* old = Windows().SeqFrame();
    // The sequence is modified at this point, yet one box is all that appears, and it is the
    // failure. So the file must be tried before the user is asked about the old text, or a
    // question would come for nothing.
    QVERIFY(p.Frame().OpenDocumentFile(p.Path(name)) == nullptr);
    QCOMPARE(p.prompts.boxes.size(), size_t(1));
    QVERIFY(p.prompts.boxes[0].text.contains(U(" を開けません。")));
    QCOMPARE(Windows().SeqFrame(), old);
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("END"));
    QCOMPARE(p.Frame().MdiArea()->subWindowList().size(), 4);
    // The refused path must not leave its missing folder behind as a side effect.
    QVERIFY(!QFileInfo::exists(p.Path("absent")));
}

void StartupTest::droppedFileOpensAsTheSequence_data() {
    // The kind is stored plus one, because the sequence window's kind is 0 and would otherwise be
    // taken for the main frame. The test subtracts the one again.
    QTest::addColumn<int>("target");  // 0 the main frame, else the window of that kind
    QTest::newRow("on the main frame") << 0;
    QTest::newRow("on the sequence editor") << int(WindowKind::Seq) + 1;
    QTest::newRow("on the log window") << int(WindowKind::Log) + 1;
}

void StartupTest::droppedFileOpensAsTheSequence() {
    QFETCH(int, target);
    Program p;
    QVERIFY(p.Start());
    p.SetSequence("END");
    const QString path = p.Path("dropped.seq");
    WriteFile(path, "OPEN\r\nCLOSE");
    QMimeData mime;
    // A file manager offers a dropped file both as a URL and as text. With both present, an editor
    // that took the text would insert the address instead of opening the file.
    mime.setUrls({QUrl::fromLocalFile(path)});
    mime.setText(QUrl::fromLocalFile(path).toString());
    // A scroll area receives its drag and drop events through the viewport, so for a child window
    // the events are sent there.
    QWidget* widget = target == 0 ? static_cast<QWidget*>(&p.Frame())
                                  : Windows().View(WindowKind(target - 1))->viewport();
    // Qt delivers a drop after an accepted enter, so the pair is sent in that order.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    QCOMPARE(p.prompts.Texts(), QStringList{U("シーケンスへの変更を保存しますか？")});
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[dropped.seq]"));
    // The file's CR LF pairs become single line breaks in the editor, and neither END nor the URL
    // is left in the text.
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("OPEN\nCLOSE"));
}

void StartupTest::aboutBoxShowsTheProgramIconAndVersion() {
    Program p;
    QVERIFY(p.Start());
    p.Frame().ExecuteCommand(cmd::AppAbout);
    QCOMPARE(p.prompts.boxes.size(), size_t(1));
    QVERIFY(p.prompts.boxes[0].bProgramIcon);
    QCOMPARE(p.prompts.boxes[0].buttons, PromptButtons::Ok);
    const QStringList lines = p.prompts.boxes[0].text.split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], U("Ｐｅｌｎｏｒ 【ＲＳ２３２Ｃ汎用シュミレータ】"));
    // The word and its space take 8 characters, so a longer line means that a version really
    // follows.
    QVERIFY(lines[1].startsWith(QStringLiteral("Version ")) && lines[1].size() > 8);
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
