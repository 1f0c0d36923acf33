// The timeline window's instruments offscreen: cursors A and B snapping to
// edges, dragged and measured in character times; the edge keys and the box
// zoom; the answer-time table and the search bar, each jumping to its events.
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QToolBar>
#include <string_view>

#include "GuiTestSupport.h"
#include "TimelineTestSupport.h"
#include "doc/TimelineCanvas.h"
#include "doc/TimelineTools.h"
#include "doc/TimelineWindow.h"

using namespace pelnor;
using namespace pelnor::test;

class TimelineToolsTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cursorsSnapDragAndMeasureInCharacters();
    void edgeKeysAndBoxZoom();
    void answerTableAndSearchBarJumpToEvents();
    void answerTableGrowsWithALiveRun();

  private:
    std::unique_ptr<Program> m_p;
    CTimelineWindow* Open(const QByteArray& journal, int nExtraHeight = 0) {
        WriteFile(m_p->Path("x.journal"), journal);
        CTimelineWindow* w = m_p->Frame().ShowTimeline();
        w->resize(1000, w->height() + nExtraHeight);
        if (!w->OpenJournal(m_p->Path("x.journal"))) return nullptr;
        QApplication::processEvents();
        return w;
    }
};

void TimelineToolsTest::init() {
    m_p.reset();
    m_p = std::make_unique<Program>();
    QVERIFY(m_p->Start());
}

void TimelineToolsTest::cursorsSnapDragAndMeasureInCharacters() {
    CTimelineWindow* w = Open(SmallJournal());
    QVERIFY(w);
    CTimelineCanvas* canvas = w->Canvas();
    const TimelineScene scene = canvas->Scene();
    const int64_t t0 = w->Model().BeginUs();
    // The right button a few pixels off the send and the receive: onto their edges.
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier,
                      At(scene, t0 + 100000, TimelineRow::Sent) + QPoint(4, 0));
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier,
                      At(scene, t0 + 300000, TimelineRow::Recv) - QPoint(3, 0));
    QCOMPARE(*canvas->Mark(0), t0 + 100000);
    QCOMPARE(*canvas->Mark(1), t0 + 300000);
    // 200 ms at 9600 8N1 (10 bits, 1041.7 µs a character).
    QLabel* status = w->findChild<QLabel*>(QStringLiteral("TimelineStatus"));
    QVERIFY2(status->text().contains(U("A–B 200.000 ms = 200000 µs = 192.0 文字")),
             qPrintable(status->text()));
    // B dragged to near the RTS switch lands on it; far from any edge it stays where let go.
    const QPoint grabB = At(scene, t0 + 300000, TimelineRow::Gap);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, grabB);
    QMouseEvent move(QEvent::MouseMove, At(scene, t0 + 500000, TimelineRow::Gap) + QPoint(5, 0),
                     canvas->mapToGlobal(QPointF(grabB)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier,
                        At(scene, t0 + 500000, TimelineRow::Gap) + QPoint(5, 0));
    QCOMPARE(*canvas->Mark(1), t0 + 500000);
    QCOMPARE(canvas->View().nStartUs, scene.view.nStartUs);  // a drag of B, not a pan
    QCOMPARE(canvas->Selected(), -1);
    // Keys A and B set them at the mouse without an edge near: B before A is negative.
    QMouseEvent hover(QEvent::MouseMove, At(scene, t0 + 850000, TimelineRow::Dsr),
                      canvas->mapToGlobal(QPointF(At(scene, t0 + 850000, TimelineRow::Dsr))),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &hover);
    QTest::keyClick(canvas, Qt::Key_A);
    QVERIFY(std::llabs(*canvas->Mark(0) - (t0 + 850000)) <= scene.view.nSpanUs / 900);
    QVERIFY2(status->text().contains(U("A–B -")), qPrintable(status->text()));
}

void TimelineToolsTest::edgeKeysAndBoxZoom() {
    CTimelineWindow* w = Open(ExchangesJournal());
    QVERIFY(w);
    CTimelineCanvas* canvas = w->Canvas();
    canvas->setFocus();
    const int64_t t0 = w->Model().BeginUs();
    auto selectedUs = [&] {
        return w->Model().Events()[static_cast<size_t>(canvas->Selected())].nTimeUs - t0;
    };
    // Steps in the send lane from its start; past the last, the selection stays.
    QCOMPARE(canvas->Lane(), static_cast<int>(TimelineRow::Sent));
    const int64_t wantSends[] = {10000, 100000, 400000, 400000};
    for (const int64_t nWant : wantSends) {
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(selectedUs(), nWant);
    }
    QTest::keyClick(canvas, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(selectedUs(), int64_t{100000});
    // Down four lanes to RTS: its two switches, and the lane named beside it.
    for (int i = 0; i < 4; ++i) QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(canvas->Lane(), static_cast<int>(TimelineRow::Rts));
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(selectedUs(), int64_t{200000});
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(selectedUs(), int64_t{300000});
    // A click on a lane's name chooses it too: the receive lane from the selection on.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, tlgeo::RowTop(static_cast<int>(TimelineRow::Recv)) + 5));
    QCOMPARE(canvas->Lane(), static_cast<int>(TimelineRow::Recv));
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(selectedUs(), int64_t{400200});
    // Shift and a drag from 90 to 170 ms: the view is that box.
    const TimelineScene scene = canvas->Scene();
    const QPoint from = At(scene, t0 + 90000, TimelineRow::Gap);
    const QPoint to = At(scene, t0 + 170000, TimelineRow::Gap);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ShiftModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ShiftModifier, to);
    const int64_t nPxUs = scene.view.nSpanUs / scene.view.nPlotWidth + 1;
    QVERIFY(std::llabs(canvas->View().nStartUs - (t0 + 90000)) <= nPxUs);
    QVERIFY(std::llabs(canvas->View().nSpanUs - 80000) <= 2 * nPxUs);
}

void TimelineToolsTest::answerTableAndSearchBarJumpToEvents() {
    CTimelineWindow* w = Open(ExchangesJournal(), 200);
    QVERIFY(w);
    const int64_t t0 = w->Model().BeginUs();
    // The tool-bar button shows the table: each exchange and the summary.
    QToolBar* bar = w->findChild<QToolBar*>();
    QAction* table = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == U("応答時間")) table = action;
    QVERIFY(table);
    QTest::mouseClick(bar->widgetForAction(table), Qt::LeftButton);
    CTimelineGapTable* gaps = w->GapTable();
    QVERIFY(gaps->isVisible());
    QVERIFY2(gaps->Summary()->text() == U("応答 3 件   最小 200 µs   中央値 10.000 ms   99% "
                                          "60.000 ms   最大 60.000 ms"),
             qPrintable(gaps->Summary()->text()));
    QTableView* view = gaps->Table();
    QCOMPARE(view->model()->rowCount(), 3);
    QCOMPARE(view->model()->index(1, 1).data().toString(), QStringLiteral("(STX)A"));
    QCOMPARE(view->model()->index(1, 3).data().toString(), QStringLiteral("60.000 ms"));
    // A row's click: its request selected, A and B on its gap.
    const QRect row = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    CTimelineCanvas* canvas = w->Canvas();
    QCOMPARE(w->Model().Events()[static_cast<size_t>(canvas->Selected())].nTimeUs, t0 + 100000);
    QCOMPARE(*canvas->Mark(0), t0 + 100000);
    QCOMPARE(*canvas->Mark(1), t0 + 160000);
    // Ctrl+F opens the search bar; Enter and Shift+Enter go through what it finds.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_F, Qt::ControlModifier);
    CTimelineSearchBar* search = w->SearchBar();
    QVERIFY(search->isVisible());
    QCOMPARE(QApplication::focusWidget(), search->Field());
    struct Step {
        const char* pQuery;
        Qt::KeyboardModifiers mods;
        int64_t nWantUs;  // -1: nothing selected anew
        const char* pResult;
    } steps[] = {
        {"RX contains 15", Qt::NoModifier, 400200, "2/2 件"},  // on from the selected request
        {"RX contains 15", Qt::NoModifier, 20000, "1/2 件"},   // round to the first
        {"RX contains 15", Qt::ShiftModifier, 400200, "2/2 件"},
        {"gap > 50 ms", Qt::NoModifier, 100000, "1/1 件"},
        {"gap > 1 s", Qt::NoModifier, -1, "見つかりません"},
        {"RX beginning 15", Qt::NoModifier, -1, "検索条件が分かりません"},
    };
    for (const Step& step : steps) {
        if (search->Field()->text() != QString::fromUtf8(step.pQuery)) {
            search->Field()->clear();
            QTest::keyClicks(search->Field(), QString::fromUtf8(step.pQuery));
        }
        const int nWas = canvas->Selected();
        QTest::keyClick(search->Field(), Qt::Key_Return, step.mods);
        QVERIFY2(search->Result()->text() == U(step.pResult), step.pQuery);
        // What it finds is marked under the axis.
        if (std::string_view(step.pQuery) == "RX contains 15")
            QCOMPARE(canvas->Highlights().size(), size_t(2));
        if (step.nWantUs < 0)
            QCOMPARE(canvas->Selected(), nWas);
        else
            QCOMPARE(w->Model().Events()[static_cast<size_t>(canvas->Selected())].nTimeUs,
                     t0 + step.nWantUs);
    }
}

// During a run the table takes the new exchanges below, the row chosen kept.
void TimelineToolsTest::answerTableGrowsWithALiveRun() {
    CTimelineWindow* w = m_p->Frame().ShowTimeline();
    w->StartRun();
    QToolBar* bar = w->findChild<QToolBar*>();
    for (QAction* action : bar->actions())
        if (action->text() == U("応答時間"))
            QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    JournalEvent e;
    e.nTimeUs = 1'800'000'000'000'000;
    auto exchange = [&](int nAnswerUs) {
        e.kind = JournalKind::Tx;
        e.bytes = {0x05};
        e.nTimeUs += 100'000;
        w->Feed()->Push(e);
        e.kind = JournalKind::Rx;
        e.bytes = {0x06};
        e.nTimeUs += nAnswerUs;
        w->Feed()->Push(e);
    };
    exchange(3000);
    exchange(5000);
    QTableView* view = w->GapTable()->Table();
    QVERIFY(QTest::qWaitFor([&] { return view->model()->rowCount() == 2; }, 3000));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(1, 0)).center());
    QCOMPARE(view->currentIndex().row(), 1);
    exchange(9000);
    QVERIFY(QTest::qWaitFor([&] { return view->model()->rowCount() == 3; }, 3000));
    QCOMPARE(view->currentIndex().row(), 1);
    QVERIFY2(w->GapTable()->Summary()->text().contains(U("応答 3 件")),
             qPrintable(w->GapTable()->Summary()->text()));
    QVERIFY(w->GapTable()->Summary()->text().contains(U("最大 9.000 ms")));
}

QTEST_MAIN(TimelineToolsTest)
#include "TimelineToolsTest.moc"
