// The timeline window offscreen: a journal's events drawn at their times,
// zoom and pan by wheel and keys, the live feed followed, a click that selects
// an event and jumps to the data-window entry written with it and its line
// (and F12 back), a journal's lines only in its own sequence, the place kept
// and the frame's keys, unknown levels, the axis units, the exports.
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QWheelEvent>

#include "GuiTestSupport.h"
#include "TimelineTestSupport.h"
#include "doc/LineJump.h"
#include "doc/TimelineCanvas.h"
#include "doc/TimelineWindow.h"
#include "timeline/TimelineLayout.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

class TimelineTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void journalEventsAreDrawnAtTheirTimes();
    void wheelAndKeysZoomAboutTheCursorAndPan();
    void zoomStopsAtMicrosecondsAndAtTheWholeRun();
    void liveEventsAreFollowedUntilThePan();
    void aRunOnTheLoopbackIsDrawnAsItGoes();
    void clickSelectsAndJumpsToLineAndEntry();
    void exportsSvgAndPngOfVisibleAndWhole();
    void fileOpenOfAJournalShowsTheTimeline();
    void unreadableJournalNamesFileAndLine();
    void aJournalSelectsLinesOnlyInItsOwnSequence();
    void placeIsRememberedAndFrameKeysWork();
    void unknownLevelsAndTheAxisOfALongRun();
    void aTapJournalsFaultIsAMarkOfItsOwnColour();

  private:
    std::unique_ptr<Program> m_p;
    // A program that records each run to its folder.
    void StartRecording() {
        m_p.reset();
        m_p = std::make_unique<Program>();
        m_p->profileText += "[記録]\n記録する=1\nフォルダ=" + m_p->dir.path().toUtf8() + "\n";
        QVERIFY(m_p->Start());
    }
    // Makes the timeline the active window, its picture focused.
    static bool Activate(CTimelineWindow* w) {
        w->raise();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) return false;
        w->Canvas()->setFocus();
        return QTest::qWaitFor([&] { return w->Canvas()->hasFocus(); }, 2000);
    }
    static int FindBlock(QPlainTextEdit* view, const char* pText) {
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
            if (b.text().contains(QString::fromUtf8(pText))) return b.blockNumber();
        return -1;
    }
    CTimelineWindow* OpenSmall() {
        WriteFile(m_p->Path("small.journal"), SmallJournal());
        CTimelineWindow* w = m_p->Frame().ShowTimeline();
        w->resize(1000, w->height());
        if (!w->OpenJournal(m_p->Path("small.journal"))) return nullptr;
        QApplication::processEvents();
        return w;
    }
};

void TimelineTest::init() {
    // The old program is destroyed before the new one is built. Assigning alone would construct
    // the second while the first was still alive.
    m_p.reset();
    m_p = std::make_unique<Program>();
    QVERIFY(m_p->Start());
}

// Takes the positions from the canvas's own scene and the colours from a grabbed image, then
// samples single pixels. A wrong time mapping or a wrong row therefore shows up as a wrong colour.
void TimelineTest::journalEventsAreDrawnAtTheirTimes() {
    CTimelineWindow* w = OpenSmall();
    QVERIFY(w);
    QCOMPARE(w->Model().Events().size(), size_t(8));
    CTimelineCanvas* canvas = w->Canvas();
    const TimelineScene scene = canvas->Scene();
    const QImage image = canvas->grab().toImage();
    const int64_t t0 = w->Model().BeginUs();
    // Turns milliseconds since the start of the journal into microseconds, maps them to the
    // nearest pixel column and samples dy pixels below the top of the row. Widget coordinates are
    // used as image coordinates, which needs a screen scale of 1.
    auto at = [&](int nMs, TimelineRow row, int dy) {
        const int x = static_cast<int>(std::lround(scene.XOf(t0 + nMs * 1000)));
        return image.pixelColor(x, tlgeo::RowTop(static_cast<int>(row)) + dy);
    };
    // The send's edge and the receive's edge, each in its lane's colour.
    QVERIFY(Near(at(100, TimelineRow::Sent, tlgeo::kRowHeight / 2), tlgeo::kSentColor));
    QVERIFY(Near(at(300, TimelineRow::Recv, tlgeo::kRowHeight / 2), tlgeo::kRecvColor));
    // The answer gap between them, in the middle of its lane.
    QVERIFY(Near(at(200, TimelineRow::Gap, tlgeo::kRowHeight / 2), tlgeo::kGapColor));
    // RTS high before its switch at 500 ms and low after it.
    QVERIFY(Near(at(400, TimelineRow::Rts, 5), tlgeo::kLineColor));
    QVERIFY(Near(at(600, TimelineRow::Rts, tlgeo::kRowHeight - 5), tlgeo::kLineColor));
    // The top of the row must also be empty here, or a lane drawn at both levels would pass.
    QVERIFY(!Near(at(600, TimelineRow::Rts, 5), tlgeo::kLineColor));
    QVERIFY(Near(at(700, TimelineRow::Errors, 12), tlgeo::kErrorColor));
    QVERIFY(!scene.gaps.empty());
    QCOMPARE(QString::fromStdString(scene.gaps[0].sLabel), QStringLiteral("200 ms"));
}

void TimelineTest::wheelAndKeysZoomAboutTheCursorAndPan() {
    CTimelineWindow* w = OpenSmall();
    QVERIFY(w);
    CTimelineCanvas* canvas = w->Canvas();
    const TimelineView whole = canvas->View();
    // The point lies 300.5 pixels to the right of the name column, inside the plot, where an x
    // position stands for a time.
    const QPointF at(tlgeo::kNameWidth + 300.5, 60);
    const int64_t nUnder = canvas->Scene().TimeAt(at.x());
    Wheel(canvas, at, 120);
    // One notch forward leaves 0.8 of the span: 1,000,000 µs would become 800,000 µs.
    QCOMPARE(canvas->View().nSpanUs, std::llround(whole.nSpanUs * 0.8));
    // The time under the wheel stays where it was.
    QVERIFY(std::llabs(canvas->Scene().TimeAt(at.x()) - nUnder) <= canvas->View().nSpanUs / 500);
    Wheel(canvas, at, -120);
    // Zooming back divides by the same factor, and rounding to whole microseconds may leave a
    // difference of 1.
    QVERIFY(std::llabs(canvas->View().nSpanUs - whole.nSpanUs) <= 1);
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Plus);
    const TimelineView zoomed = canvas->View();
    QVERIFY(zoomed.nSpanUs < whole.nSpanUs * 0.6);
    QTest::keyClick(canvas, Qt::Key_Right);
    // The right key moves the start by an eighth of the span in whole microseconds and leaves the
    // zoom alone.
    QCOMPARE(canvas->View().nStartUs, zoomed.nStartUs + zoomed.nSpanUs / 8);
    Wheel(canvas, at, 120, Qt::ShiftModifier);  // shift and the wheel pans
    QCOMPARE(canvas->View().nSpanUs, zoomed.nSpanUs);
    // Turning the wheel forward with shift goes back towards earlier times, so the start must now
    // lie before the place the right key moved it to.
    QVERIFY(canvas->View().nStartUs < zoomed.nStartUs + zoomed.nSpanUs / 8);
    QTest::keyClick(canvas, Qt::Key_Home);
    // Home must bring back both values exactly, without the 1 µs allowance that the zoom needed.
    QCOMPARE(canvas->View().nSpanUs, whole.nSpanUs);
    QCOMPARE(canvas->View().nStartUs, whole.nStartUs);
}

void TimelineTest::zoomStopsAtMicrosecondsAndAtTheWholeRun() {
    CTimelineWindow* w = OpenSmall();
    QVERIFY(w);
    CTimelineCanvas* canvas = w->Canvas();
    const int64_t nWhole = canvas->View().nSpanUs;
    for (int i = 0; i < 60; ++i) canvas->Zoom(0.5);
    const int nPlot = canvas->View().nPlotWidth;
    // Down to a few microseconds over the width, and no further.
    QVERIFY(canvas->View().nSpanUs >= 1);
    QVERIFY(canvas->View().nSpanUs <= std::llround(kMinSpanUsPerPixel * nPlot) + 1);
    const TimelineScene scene = canvas->Scene();
    QVERIFY(scene.ticks.size() >= 2);
    // The labels count in milliseconds with the microseconds shown: "+500.012 ms".
    QVERIFY(std::any_of(scene.ticks.begin(), scene.ticks.end(), [](const auto& tick) {
        return QRegularExpression(QStringLiteral("^\\+\\d+\\.\\d{3} ms$"))
            .match(QString::fromStdString(tick.sLabel))
            .hasMatch();
    }));
    for (int i = 0; i < 60; ++i) canvas->Zoom(2.0);
    QCOMPARE(canvas->View().nSpanUs, nWhole);
}

void TimelineTest::liveEventsAreFollowedUntilThePan() {
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    w->StartRun();
    QVERIFY(w->Canvas()->Follows());
    JournalEvent e;
    // Only the distances between events matter here. The time is advanced before each push, so the
    // events lie 10 ms apart and the second batch continues where the first stopped, with no equal
    // stamps.
    e.nTimeUs = 1'800'000'000'000'000;
    e.kind = JournalKind::Tx;
    e.bytes = {0x05};
    for (int i = 0; i < 50; ++i) {
        e.nTimeUs += 10'000;
        w->Feed()->Push(e);
    }
    // Pushed events reach the model later, while the event loop runs, so the test waits for the
    // count instead of reading it at once.
    QVERIFY(QTest::qWaitFor([&] { return w->Model().Events().size() == 50; }, 5000));
    CTimelineCanvas* canvas = w->Canvas();
    const TimelineView& v = canvas->View();
    QVERIFY(v.nStartUs + v.nSpanUs >= w->Model().EndUs());
    canvas->Zoom(0.1);  // the user's zoom stops the following
    QVERIFY(!canvas->Follows());
    // A copy of the view, to compare with after more events have come in.
    const TimelineView held = canvas->View();
    for (int i = 0; i < 50; ++i) {
        e.nTimeUs += 10'000;
        w->Feed()->Push(e);
    }
    QVERIFY(QTest::qWaitFor([&] { return w->Model().Events().size() == 100; }, 5000));
    // Fifty more events lengthen the run by 500 ms, yet the start of a held view must not move.
    QCOMPARE(canvas->View().nStartUs, held.nStartUs);
    QTest::keyClick(canvas, Qt::Key_End);  // End follows again: the last event in view
    QVERIFY(canvas->Follows());
    QVERIFY(canvas->View().nStartUs + canvas->View().nSpanUs >= w->Model().EndUs());
    // Together with the line before, this puts the end of the run between the left and right
    // edges. A view that had jumped past the last event would fail here.
    QVERIFY(canvas->View().nStartUs <= w->Model().EndUs());
    QCOMPARE(canvas->View().nSpanUs, held.nSpanUs);
}

void TimelineTest::aRunOnTheLoopbackIsDrawnAsItGoes() {
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    // The order of the lines matters: the send and the receive come before RTS_OFF, so once the
    // low RTS edge is in the model they have already happened. SLEEP then keeps the run going
    // while the checks are made.
    m_p->SetSequence("PORT(1)\nOPEN\nSENDS(\"AB\")\nRECES(\"AB\")\nRTS_OFF\nSLEEP(1)\nEND");
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    // While the run sleeps, its sends, receives and the RTS switch are there.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The emptiness test comes first because back() needs at least one edge.
            return !w->Model().Edges(TimelineLine::Rts).empty() &&
                   w->Model().Edges(TimelineLine::Rts).back().nLevel == 0;
        },
        5000));
    QVERIFY(m_p->Frame().Engine().IsRunning());
    // Bursts(true) holds what was sent and Bursts(false) what was received. The receive may arrive
    // in more than one piece, so it is just checked for being there.
    QCOMPARE(w->Model().Bursts(true).size(), size_t(1));
    QVERIFY(!w->Model().Bursts(false).empty());
    QCOMPARE(w->Model().Gaps().size(), size_t(1));
    QCOMPARE(w->Model().Events()[w->Model().Bursts(true)[0].nFirstEvent].nSeqLine, 3);
    QVERIFY(w->Canvas()->Follows());
    QVERIFY(m_p->WaitStopped());
    // The engine can have stopped before the model has taken the last events, so the CLOSE is
    // waited for separately.
    QVERIFY(QTest::qWaitFor([&] { return w->Model().Events().back().kind == JournalKind::Close; },
                            5000));
    // A second run starts a new picture.
    m_p->SetSequence("PORT(1)\nOPEN\nSENDS(\"C\")\nEND");
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !w->Model().Empty() && w->Model().Events().back().kind == JournalKind::Close;
        },
        5000));
    // One sent burst, not two: the first run's events are gone.
    QCOMPARE(w->Model().Bursts(true).size(), size_t(1));
    QVERIFY(w->Model().Bursts(false).size() <= 1);  // the loopback's echo of "C"
}

// Two exchanges within one second, recorded; the timeline opened after the run.
void TimelineTest::clickSelectsAndJumpsToLineAndEntry() {
    StartRecording();
    WriteFile(
        m_p->Path("two.seq"),
        "PORT(1)\r\nOPEN\r\nSENDS(\"AB\")\r\nRECES(\"AB\")\r\nSENDS(\"CD\")\r\nRECES(\"CD\")\r\n"
        "END\r\n");
    QVERIFY(m_p->Frame().OpenDocumentFile(m_p->Path("two.seq")));
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QTest::qWait(20);
    // Opened after the run: that run's journal, not an empty window dated 1969.
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    w->resize(1000, w->height());
    QApplication::processEvents();
    QVERIFY(!w->Model().Empty());
    QCOMPARE(w->Model().Bursts(false).size(), size_t(2));
    CTimelineCanvas* canvas = w->Canvas();
    QVERIFY(QString::fromStdString(canvas->Scene().sStartText)
                .startsWith(QString::number(QDate::currentDate().year())));
    auto clickBurst = [&](bool bSent, int n) {
        const TimelineBurst& burst = w->Model().Bursts(bSent)[static_cast<size_t>(n)];
        const TimelineRow row = bSent ? TimelineRow::Sent : TimelineRow::Recv;
        canvas->Zoom(1.0, burst.nStartUs);  // no change: the scene as painted
        const TimelineScene scene = canvas->Scene();
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                          QPoint(static_cast<int>(scene.XOf(burst.nStartUs)) + 1,
                                 tlgeo::RowTop(static_cast<int>(row)) + tlgeo::kRowHeight / 2));
        return static_cast<int>(burst.nFirstEvent);
    };
    // The second receive: its own statement and its own entry, not the send
    // before it nor the first entry of that second.
    QCOMPARE(canvas->Selected(), clickBurst(false, 1));
    QCOMPARE(Windows().SeqView()->textCursor().selectedText(), QStringLiteral("RECES(\"CD\")"));
    QTextCursor entry = Windows().RecvView()->textCursor();
    QVERIFY2(entry.block().text().contains(QStringLiteral("[    6]")) &&
                 entry.block().text().contains(QStringLiteral("0x43(C)")),
             qPrintable(entry.block().text()));
    QLabel* status = w->findChild<QLabel*>(QStringLiteral("TimelineStatus"));
    QVERIFY2(status->text().contains(U("[6] 2 バイト CD")), qPrintable(status->text()));
    // The frame's status bar names that line too.
    QLabel* position = m_p->Frame().findChild<QLabel*>(QStringLiteral("PositionPane"));
    QVERIFY(QTest::qWaitFor([&] { return position->text().startsWith(U("6/")); }, 2000));
    // The first send: the first send entry.
    QCOMPARE(canvas->Selected(), clickBurst(true, 0));
    QCOMPARE(Windows().SeqView()->textCursor().selectedText(), QStringLiteral("SENDS(\"AB\")"));
    entry = Windows().SendView()->textCursor();
    QVERIFY2(entry.block().text().contains(QStringLiteral("[    3]")),
             qPrintable(entry.block().text()));
    // A click where nothing is selects nothing.
    const TimelineScene scene = canvas->Scene();
    QTest::mouseClick(
        canvas, Qt::LeftButton, Qt::NoModifier,
        QPoint(scene.nWidth - 3, tlgeo::RowTop(static_cast<int>(TimelineRow::Sent)) + 5));
    QCOMPARE(canvas->Selected(), -1);
    // And back: F12 on the second send's entry selects its event in the timeline.
    QApplication::setActiveWindow(&m_p->Frame());
    m_p->Frame().MdiArea()->setActiveSubWindow(Windows().SendFrame());
    CDataView* send = Windows().SendView();
    send->setFocus();
    QTextCursor caret(send->document()->findBlockByNumber(FindBlock(send, "[    5]")));
    send->setTextCursor(caret);
    QTest::keyClick(send, Qt::Key_F12);
    QCOMPARE(canvas->Selected(), static_cast<int>(w->Model().Bursts(true)[1].nFirstEvent));
    // And from a sequence line: F12 on RECES("AB") selects the first receive.
    m_p->Frame().MdiArea()->setActiveSubWindow(Windows().SeqFrame());
    Windows().SeqView()->setFocus();
    SelectSeqLine(Windows().SeqView(), 3);
    QTest::keyClick(Windows().SeqView(), Qt::Key_F12);
    QCOMPARE(canvas->Selected(), static_cast<int>(w->Model().Bursts(false)[0].nFirstEvent));
}

void TimelineTest::exportsSvgAndPngOfVisibleAndWhole() {
    CTimelineWindow* w = OpenSmall();
    QVERIFY(w);
    // Narrows the view first, so that the visible part and the whole run have different spans and
    // the two files can be told apart.
    w->Canvas()->Zoom(0.25);
    QVERIFY(w->Export(m_p->Path("visible.svg"), false));
    QVERIFY(w->Export(m_p->Path("whole.svg"), true));
    QVERIFY(w->Export(m_p->Path("whole.png"), true));
    const QByteArray visible = ReadFile(m_p->Path("visible.svg"));
    const QByteArray whole = ReadFile(m_p->Path("whole.svg"));
    QVERIFY(visible.startsWith("<?xml"));
    // The span in the file is compared with the canvas's current one: the visible export must
    // carry it, and the whole export must not.
    const QByteArray span = "data-span-us=\"" + QByteArray::number(w->Canvas()->View().nSpanUs);
    QVERIFY(visible.contains(span));
    QVERIFY(!whole.contains(span));
    QVERIFY(whole.contains("class=\"mark\""));
    const QImage png(m_p->Path("whole.png"));
    QCOMPARE(png.width(), w->Canvas()->width());
    QCOMPARE(png.height(), tlgeo::kHeight);
    // No box may have appeared yet, so the two counted below belong to the two failing exports.
    QVERIFY(m_p->prompts.boxes.empty());
    // The directory doesn't exist, so neither file can be written. Each attempt returns false and
    // shows one message.
    QVERIFY(!w->Export(m_p->Path("missing/dir/out.png"), false));
    QVERIFY(!w->Export(m_p->Path("missing/dir/out.svg"), false));
    QCOMPARE(m_p->prompts.boxes.size(), size_t(2));
    QVERIFY(m_p->prompts.boxes[1].text.contains(QStringLiteral("out.svg")));
}

void TimelineTest::fileOpenOfAJournalShowsTheTimeline() {
    WriteFile(m_p->Path("run.jnl"), SmallJournal());
    // Queues the path that the file prompt will answer with, so it has to be there before the
    // command runs.
    m_p->prompts.paths.push_back(m_p->Path("run.jnl"));
    m_p->Frame().ExecuteCommand(cmd::FileOpen);
    CTimelineWindow* w = m_p->Frame().Timeline();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->Model().Events().size(), size_t(8));
    QVERIFY(w->windowTitle().contains(QStringLiteral("run.jnl")));
    // The sequence window keeps its text.
    QVERIFY(Windows().SeqFrame());
    QVERIFY(!Windows().SeqFrame()->Doc()->PathName().endsWith(QStringLiteral("run.jnl")));
    // The window menu's item and the tool-bar button show the same window.
    m_p->Frame().ExecuteCommand(cmd::Timeline);
    QCOMPARE(m_p->Frame().Timeline(), w);
    QVERIFY(m_p->Frame().Action(cmd::Timeline));
}

void TimelineTest::unreadableJournalNamesFileAndLine() {
    WriteFile(m_p->Path("bad.journal"), SmallJournal() + "2026-12-18T15:37:00.0+09:00 TX 4G\n");
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    QVERIFY(!w->OpenJournal(m_p->Path("bad.journal")));
    QCOMPARE(m_p->prompts.boxes.size(), size_t(1));
    // File and line, and the reason in the window's language, not the reader's English.
    const QString text = m_p->prompts.boxes[0].text;
    QVERIFY2(text.contains(U("bad.journal:9: 送受信のバイトが 16 進で書かれていません")),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("bad hex")));
    QVERIFY(w->Model().Empty());
}

// A journal of the small run that names its sequence right after the OPEN.
static QByteArray JournalOf(const QString& seqPath, const QByteArray& hash) {
    QByteArray j = SmallJournal();
    const int nAfterOpen = j.indexOf('\n') + 1;
    j.insert(nAfterOpen,
             Stamp(0) + " NOTE sequence: " + seqPath.toUtf8() + " sha256=" + hash + "\n");
    return j;
}

void TimelineTest::aJournalSelectsLinesOnlyInItsOwnSequence() {
    const QByteArray mine = "% mine\r\n% two\r\nSENDS(\"AB\")\r\nEND\r\n";
    const QByteArray other = "% other\r\n% two\r\nSENDS(\"XY\")\r\nEND\r\n";
    WriteFile(m_p->Path("mine.seq"), mine);
    WriteFile(m_p->Path("other.seq"), other);
    QVERIFY(m_p->Frame().OpenDocumentFile(m_p->Path("mine.seq")));
    const QByteArray otherHash =
        QCryptographicHash::hash(other, QCryptographicHash::Sha256).toHex();
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    w->resize(1000, w->height());
    auto clickSend = [&] {
        Windows().SeqView()->moveCursor(QTextCursor::Start);
        const TimelineScene scene = w->Canvas()->Scene();
        QTest::mouseClick(w->Canvas(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(static_cast<int>(scene.XOf(w->Model().BeginUs() + 100000)) + 1,
                                 tlgeo::RowTop(0) + tlgeo::kRowHeight / 2));
        const int nSelected = w->Canvas()->Selected();
        return nSelected >= 0 &&
                       w->Model().Events()[static_cast<size_t>(nSelected)].kind == JournalKind::Tx
                   ? Windows().SeqView()->textCursor().selectedText()
                   : QStringLiteral("(not selected)");
    };
    struct Case {
        const char* pName;
        QString path;
        QByteArray hash;
        std::vector<int> answers;  // to the question whether to open it
        size_t nQuestions;         // asked in all so far
        QString selected;          // the sequence line selected after the click
        QString seqFile;           // the sequence window's file after it
    };
    const Case cases[] = {
        {"another sequence, declined",
         m_p->Path("other.seq"),
         otherHash,
         {IDNO},
         1,
         "",
         "mine.seq"},
        {"declined once: not asked again",
         m_p->Path("other.seq"),
         otherHash,
         {},
         1,
         "",
         "mine.seq"},
        {"the same bytes under another name",
         m_p->Path("moved.seq"),
         QCryptographicHash::hash(mine, QCryptographicHash::Sha256).toHex(),
         {},
         1,
         "SENDS(\"AB\")",
         "mine.seq"},
        {"a missing sequence is told, no line", m_p->Path("gone.seq"), "00", {}, 2, "", "mine.seq"},
        {"another sequence, opened",
         m_p->Path("other2.seq"),
         otherHash,
         {IDYES},
         3,
         "SENDS(\"XY\")",
         "other2.seq"},
    };
    WriteFile(m_p->Path("other2.seq"), other);
    for (const Case& c : cases) {
        WriteFile(m_p->Path("run.journal"), JournalOf(c.path, c.hash));
        QVERIFY(w->OpenJournal(m_p->Path("run.journal")));
        QCOMPARE(w->SequencePath(), c.path);
        for (int n : c.answers) m_p->prompts.answers.push_back(n);
        QCOMPARE(clickSend(), c.selected);
        QVERIFY2(m_p->prompts.boxes.size() == c.nQuestions, c.pName);
        QVERIFY2(Windows().SeqFrame()->Doc()->PathName().endsWith(c.seqFile), c.pName);
    }
    QVERIFY(m_p->prompts.boxes[0].text.contains(QStringLiteral("other.seq")));
    // A journal that names no sequence is taken to be of the open one.
    WriteFile(m_p->Path("old.journal"), SmallJournal());
    QVERIFY(w->OpenJournal(m_p->Path("old.journal")));
    QCOMPARE(clickSend(), QStringLiteral("SENDS(\"XY\")"));
}

void TimelineTest::placeIsRememberedAndFrameKeysWork() {
    m_p->Frame().setGeometry(QRect(100, 80, 900, 700));
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    // First opened over the middle of the frame, not in a corner of the screen.
    QVERIFY2((w->geometry().center() - m_p->Frame().geometry().center()).manhattanLength() < 40,
             qPrintable(QStringLiteral("%1,%2").arg(w->x()).arg(w->y())));
    // The frame's keys work while the timeline has the focus (as the window
    // manager gives it: this test also runs under Xvfb with openbox).
    QVERIFY(Activate(w));
    QTest::keyClick(w->Canvas(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_p->prompts.dialogs.size(), size_t(1));
    m_p->SetSequence("PORT(1)\nOPEN\n:A\nSLEEP(50)\nGOTO(\"A\")");
    QVERIFY(Activate(w));
    QTest::keyClick(w->Canvas(), Qt::Key_F5);
    QVERIFY(QTest::qWaitFor([&] { return m_p->Frame().Engine().IsRunning(); }, 3000));
    QTest::keyClick(w->Canvas(), Qt::Key_F5, Qt::ControlModifier);  // pause
    QVERIFY(QTest::qWaitFor([&] { return m_p->Frame().Engine().IsPaused(); }, 3000));
    m_p->prompts.answers.push_back(0);  // Stop asks before it ends a paused run: stop
    QTest::keyClick(w->Canvas(), Qt::Key_F10);
    QVERIFY(m_p->WaitStopped());
    // Its place is kept in the profile and taken again.
    const QRect place(150, 120, 560, 420);
    w->setGeometry(place);
    QVERIFY(m_p->Frame().close());
    const QString ini = QString::fromUtf8(ReadFile(m_p->Path("Pelnor.ini")));
    QVERIFY2(ini.contains(U("タイムライン=150,120,560,420,0")), qPrintable(ini));
    CMainFrame second(m_p->app->Profile(), m_p->app->Ports());
    second.ShowPlaced();
    QCOMPARE(second.ShowTimeline()->geometry(), place);
}

void TimelineTest::unknownLevelsAndTheAxisOfALongRun() {
    // The far end's lines first reported 250 ms after the open.
    QByteArray late = SmallJournal();
    late.replace(Stamp(1) + " LINES", Stamp(250) + " LINES");
    const int nLines = late.indexOf(Stamp(250));
    const QByteArray linesEvent = late.mid(nLines, late.indexOf('\n', nLines) - nLines + 1);
    late.remove(nLines, linesEvent.size());
    late.insert(late.indexOf(Stamp(300)), linesEvent);
    WriteFile(m_p->Path("late.journal"), late);
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    w->resize(1000, w->height());
    QVERIFY(w->OpenJournal(m_p->Path("late.journal")));
    QApplication::processEvents();
    CTimelineCanvas* canvas = w->Canvas();
    const TimelineScene scene = canvas->Scene();
    const QImage image = canvas->grab().toImage();
    // RING never changes: no bar where it becomes known (250 ms) or unknown (the close).
    const int nRing = tlgeo::RowTop(static_cast<int>(TimelineRow::Ring));
    for (const int64_t nUs : {int64_t{250000}, int64_t{1000000}}) {
        const int x = static_cast<int>(std::lround(scene.XOf(w->Model().BeginUs() + nUs)));
        for (int dx = -1; dx <= 1; ++dx)
            QVERIFY2(
                !Near(image.pixelColor(x + dx, nRing + tlgeo::kRowHeight / 2), tlgeo::kLineColor),
                qPrintable(QString::number(nUs)));
    }
    // Before its first report it is drawn unknown, in grey.
    const int xOpen = static_cast<int>(std::lround(scene.XOf(w->Model().BeginUs() + 100000)));
    bool bGrey = false;
    for (int y = nRing + 5; y < nRing + tlgeo::kRowHeight - 5; ++y)
        for (int dx = 0; dx < 8; ++dx)
            bGrey |= Near(image.pixelColor(xOpen + dx, y), tlgeo::kUnknownColor);
    QVERIFY(bGrey);
    // The RTS switch in words.
    const int xRts = static_cast<int>(std::lround(scene.XOf(w->Model().BeginUs() + 500000)));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                      QPoint(xRts, tlgeo::RowTop(static_cast<int>(TimelineRow::Rts)) + 12));
    QLabel* status = w->findChild<QLabel*>(QStringLiteral("TimelineStatus"));
    QVERIFY2(status->text().contains(U("RTS オフ")), qPrintable(status->text()));

    // A run of three hours: minutes and hours on the axis, and zoomed in by keys,
    // readable times instead of a count of microseconds.
    QByteArray j = SmallJournal();
    j += "2026-12-18T18:36:40.000000+09:00 TX 41\n";
    WriteFile(m_p->Path("long.journal"), j);
    QVERIFY(w->OpenJournal(m_p->Path("long.journal")));
    auto labels = [&] {
        QStringList out;
        for (const auto& tick : canvas->Scene().ticks)
            if (!tick.sLabel.empty()) out << QString::fromStdString(tick.sLabel);
        return out;
    };
    QVERIFY2(labels().contains(QStringLiteral("+1:00:00")), qPrintable(labels().join(' ')));
    canvas->setFocus();
    for (int i = 0; i < 24; ++i) QTest::keyClick(canvas, Qt::Key_Plus);
    const QStringList deep = labels();
    QVERIFY(!deep.isEmpty());
    for (const QString& label : deep) {
        QVERIFY2(QRegularExpression(QStringLiteral("^\\+\\d:\\d\\d:\\d\\d(\\.\\d+)?$"))
                     .match(label)
                     .hasMatch(),
                 qPrintable(deep.join(' ')));
        QVERIFY2(label.size() <= 15, qPrintable(label));
    }
}

// A tap's journal: the fault it put on the line is drawn in the fault colour,
// a line error in the error colour, as the SVG draws them.
void TimelineTest::aTapJournalsFaultIsAMarkOfItsOwnColour() {
    QByteArray j;
    j += Stamp(0) + " COM1 OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 "
                    "device=pty:/tmp/app\n";
    j += Stamp(0) + " COM2 OPEN COM2 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 "
                    "device=loop\n";
    j += Stamp(100) + " COM1 RX 41 42\n";
    j += Stamp(300) + " COM2 NOTE fault: a>b drop byte 2 (42)\n";
    j += Stamp(300) + " COM2 TX 41\n";
    j += Stamp(600) + " COM2 ERROR PARITY\n";
    j += Stamp(1000) + " COM2 CLOSE COM2\n";
    j += Stamp(1000) + " COM1 CLOSE COM1\n";
    WriteFile(m_p->Path("tap.journal"), j);
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    w->resize(1000, w->height());
    QVERIFY(w->OpenJournal(m_p->Path("tap.journal")));
    QApplication::processEvents();
    const TimelineScene scene = w->Canvas()->Scene();
    const QImage image = w->Canvas()->grab().toImage();
    const int y = tlgeo::RowTop(static_cast<int>(TimelineRow::Errors)) + 12;
    const auto colourAt = [&](int nMs) {
        const int x = static_cast<int>(std::lround(scene.XOf(w->Model().BeginUs() + nMs * 1000)));
        return image.pixelColor(x, y);
    };
    QVERIFY(Near(colourAt(300), tlgeo::kFaultColor));
    QVERIFY(Near(colourAt(600), tlgeo::kErrorColor));
}

QTEST_MAIN(TimelineTest)
#include "TimelineTest.moc"
