// The communication-information window: its placeholders, the texts of an
// open port, the lamps, and hiding and showing with the Window-menu check.
#include <QAction>

#include "GuiTestSupport.h"
#include "comm/CommDlg.h"
#include "dialogs/CommInfoDlg.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

using Dlg = CCommInfoDlg;

// Qt Test runs each private slot as a test. The first tests build the dialog alone and feed it
// settings or modem bits directly; the last two start the whole program and reach the window
// through the main frame.
class CommInfoTest : public QObject {
    Q_OBJECT
  private slots:
    void placeholdersBeforeAnyOpen();
    void defaultsAfterOpen();
    // Qt Test pairs this with settingsTexts by the _data suffix and runs that test once for each
    // row, so the two names must change together.
    void settingsTexts_data();
    void settingsTexts();
    void lampsFollowModemBits();
    void openOnTheLoopbackFillsTheWindow();
    void escapeHidesAndMenuShowsWithoutFocus();
};

void CommInfoTest::placeholdersBeforeAnyOpen() {
    Dlg dlg(nullptr);
    QCOMPARE(dlg.windowTitle(), U("　通信情報"));
    // The placeholders are texts of their own, not the open-port format with dashes filled in:
    // they use a full-width colon and "Bps", where an open port shows a half-width colon and
    // "bps".
    QCOMPARE(dlg.TextOf(Dlg::kBaud), U("通信速度：------ Bps"));
    QCOMPARE(dlg.TextOf(Dlg::kInQueue), U("受信ﾊﾞｯﾌｧｻｲｽﾞ：-------- Byte"));
    QCOMPARE(dlg.TextOf(Dlg::kXoff), U("XOFF文字：----"));
    for (int id : {Dlg::kLampCts, Dlg::kLampDsr, Dlg::kLampRing, Dlg::kLampRlsd})
        QVERIFY(!dlg.LampOn(id));
}

void CommInfoTest::defaultsAfterOpen() {
    Dlg dlg(nullptr);
    // Default settings with both queue sizes at 2048. Numbers are right-aligned, the baud rate in
    // six columns and the queue sizes in eight, so 9600 has two blanks before it and 2048 has
    // four.
    dlg.ShowSettings(CommSettings{}, 2048, 2048);
    const QMap<int, QString> expected{{Dlg::kBaud, U("通信速度:  9600 bps")},
                                      {Dlg::kCts, U("CTS制御:あり")},
                                      {Dlg::kDsr, U("DSR制御:あり")},
                                      {Dlg::kDtr, U("DTR制御:ＯＮ")},
                                      {Dlg::kDsrSense, U("DSR監視:監視")},
                                      {Dlg::kOutX, U("X送信制御:なし")},
                                      {Dlg::kInX, U("X受信制御:なし")},
                                      {Dlg::kRts, U("RTS制御:ＯＮ")},
                                      {Dlg::kByteSize, U("ﾃﾞｰﾀﾋﾞｯﾄ数:8 Byte")},
                                      {Dlg::kParity, U("ﾊﾟﾘﾃｨ:なし")},
                                      {Dlg::kStopBits, U("ｽﾄｯﾌﾟﾋﾞｯﾄ:1 Bit")},
                                      {Dlg::kXon, U("XON 文字:0x00")},
                                      {Dlg::kXoff, U("XOFF文字:0x00")},
                                      {Dlg::kInQueue, U("受信ﾊﾞｯﾌｧｻｲｽﾞ:    2048 Byte")},
                                      {Dlg::kOutQueue, U("送信ﾊﾞｯﾌｧｻｲｽﾞ:    2048 Byte")}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(dlg.TextOf(it.key()), it.value());
}

// Each row changes one setting from its default and names the text field that must show it. The
// field numbers are matched by the switch in settingsTexts, so a new number needs a case there
// too.
void CommInfoTest::settingsTexts_data() {
    QTest::addColumn<int>(
        "field");  // what to change: 0 parity, 1 stop bits, 2 DTR, 3 RTS, 4 baud, 5 XON
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("mark parity") << 0 << 3 << int(Dlg::kParity) << U("ﾊﾟﾘﾃｨ:マーク");
    // Parity value 4 has no text of its own and gets the same question marks as an out-of-range
    // value.
    QTest::newRow("space parity") << 0 << 4 << int(Dlg::kParity) << U("ﾊﾟﾘﾃｨ:？？？");
    QTest::newRow("one and a half stop bits")
        << 1 << 1 << int(Dlg::kStopBits) << U("ｽﾄｯﾌﾟﾋﾞｯﾄ:1.5 Bit");
    QTest::newRow("stop bits out of range")
        << 1 << 7 << int(Dlg::kStopBits) << U("ｽﾄｯﾌﾟﾋﾞｯﾄ:？？？");
    QTest::newRow("DTR handshake") << 2 << 2 << int(Dlg::kDtr) << U("DTR制御:ハンドシェイク");
    // The value 3 means toggle for RTS but has no meaning for DTR, so the two lines cannot share
    // one table of texts.
    QTest::newRow("DTR 3") << 2 << 3 << int(Dlg::kDtr) << U("DTR制御:？？？");
    QTest::newRow("RTS toggle") << 3 << 3 << int(Dlg::kRts) << U("RTS制御:トグル");
    // Seven digits exceed the six-column field; the number widens the text and is not cut off.
    QTest::newRow("baud wider than six")
        << 4 << 1000000 << int(Dlg::kBaud) << U("通信速度:1000000 bps");
    QTest::newRow("XON upper-case hex") << 5 << 0x1a << int(Dlg::kXon) << U("XON 文字:0x1A");
}

void CommInfoTest::settingsTexts() {
    QFETCH(int, field);
    QFETCH(int, value);
    QFETCH(int, id);
    QFETCH(QString, text);
    // Starts from fresh defaults for every row, so no row depends on the one before it.
    CommSettings s;
    switch (field) {
        case 0:
            s.Parity = static_cast<uint8_t>(value);
            break;
        case 1:
            s.StopBits = static_cast<uint8_t>(value);
            break;
        case 2:
            s.fDtrControl = value;
            break;
        case 3:
            s.fRtsControl = value;
            break;
        case 4:
            s.BaudRate = value;
            break;
        case 5:
            s.XonChar = static_cast<uint8_t>(value);
            break;
    }
    Dlg dlg(nullptr);
    dlg.ShowSettings(s, 2048, 2048);
    QCOMPARE(dlg.TextOf(id), text);
}

void CommInfoTest::lampsFollowModemBits() {
    Dlg dlg(nullptr);
    dlg.ShowModemLamps(MS_CTS_ON | MS_RLSD_ON);
    QVERIFY(dlg.LampOn(Dlg::kLampCts) && dlg.LampOn(Dlg::kLampRlsd));
    QVERIFY(!dlg.LampOn(Dlg::kLampDsr) && !dlg.LampOn(Dlg::kLampRing));
    // The second call passes only DSR, and CTS and RLSD must go out: each call replaces the whole
    // lamp state instead of adding to it.
    dlg.ShowModemLamps(MS_DSR_ON);
    QVERIFY(!dlg.LampOn(Dlg::kLampCts) && dlg.LampOn(Dlg::kLampDsr) && !dlg.LampOn(Dlg::kLampRlsd));
}

void CommInfoTest::openOnTheLoopbackFillsTheWindow() {
    Program p;
    QVERIFY(p.Start());
    // BAUD( stands once before and once after OPEN, so the text shows which of the two reached the
    // window.
    p.SetSequence("PORT(1)\nBAUD(19200)\nOPEN\nBAUD(300)\nEND");
    p.Frame().ExecuteCommand(cmd::Run);
    // The window is read only after the run has ended, when the second BAUD( has had its chance to
    // change the text.
    QVERIFY(p.WaitStopped());
    // Only the open shows settings: the later BAUD( changes nothing here.
    QCOMPARE(p.Frame().CommInfo()->TextOf(Dlg::kBaud), U("通信速度: 19200 bps"));
    QVERIFY(p.Frame().CommInfo()->LampOn(Dlg::kLampCts));  // the loopback plug ties RTS to CTS
}

void CommInfoTest::escapeHidesAndMenuShowsWithoutFocus() {
    Program p;
    QVERIFY(p.Start());
    CMainFrame& frame = p.Frame();
    frame.ExecuteCommand(cmd::CommInfo);
    QVERIFY(frame.CommInfo()->isVisible());
    QVERIFY(frame.CommInfo()->IsShown());
    QVERIFY(frame.Action(cmd::CommInfo)->isChecked());
    QCOMPARE(QApplication::focusWidget(), Windows().SeqView());  // the active child keeps the focus
    // The key events are sent straight to the dialog, so they arrive although the sequence view
    // holds the focus.
    QTest::keyClick(frame.CommInfo(), Qt::Key_Return);           // Enter does nothing
    QVERIFY(frame.CommInfo()->isVisible());
    QTest::keyClick(frame.CommInfo(), Qt::Key_Escape);
    QVERIFY(!frame.CommInfo()->isVisible());
    QVERIFY(!frame.CommInfo()->IsShown());
    QVERIFY(!frame.Action(cmd::CommInfo)->isChecked());
    // The command toggles, so after Escape the first call shows the window and the second hides
    // it. Had Escape left the toggle state at shown, the calls would act the other way round and
    // the window would end up visible.
    frame.ExecuteCommand(cmd::CommInfo);
    frame.ExecuteCommand(cmd::CommInfo);
    QVERIFY(!frame.CommInfo()->isVisible());
}

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(CommInfoTest)
#include "CommInfoTest.moc"
