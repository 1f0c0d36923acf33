/*
 * Turns a snapshot of a run into the texts of labels, lists and a hex view, and colours what
 * differs from the pause before. Show() refills the widgets and, on a pause, compares them with
 * m_lastPause before it stores the new texts there. The comparison works on the displayed texts,
 * not on the snapshot, so a change shows only if it alters a text. Line numbers are held 0-based
 * and displayed 1-based.
 */
#include "dialogs/RunStateWindow.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "comm/CommDlg.h"
#include "exec/SeqEngine.h"
#include "res/DebugMessages.h"
#include "seq/Opcodes.h"
#include "ui/QtText.h"

namespace pelnor {

namespace {

QLabel* Heading(const FixedText& text, QWidget* parent) {
    auto* label = new QLabel(Text(text), parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// An entry that names a line: clicking it shows that line.
void AddLineEntry(QListWidget* list, const QString& text, int nLine) {
    // Constructed with the list as parent, the item is appended to it and owned by it, so clear()
    // deletes it.
    auto* item = new QListWidgetItem(text, list);
    // The line is stored 0-based, as lineClicked passes it on; only the text counts from 1.
    item->setData(Qt::UserRole, nLine);
}

// A reason not listed here gives an empty text.
QString ReasonText(const RunStateView& v) {
    switch (v.reason) {
        case PauseReason::User:
            return Text(dbgmsg::kReasonUser);
        case PauseReason::Breakpoint:
            return Text(dbgmsg::kReasonBreakpoint);
        case PauseReason::Step:
            return Text(dbgmsg::kReasonStep);
        case PauseReason::Interrupt:
            // The temporary UTF-8 bytes live until the end of this statement, so the pointer is
            // valid while Format() reads it.
            return Format(dbgmsg::kReasonInterrupt,
                          CRunStateWindow::InterruptName(v.nInterruptTaken).toUtf8().constData());
        case PauseReason::FatalError:
            return Text(dbgmsg::kReasonFatal);
        default:
            return {};
    }
}

// The id kTimerInterval1 + 2 gives number 3, which fills both places of the text. An id outside
// the interval range that is not kTimerSleep is named as the receive timer.
QString TimerName(uint32_t nId) {
    if (nId >= kTimerInterval1 && nId <= kTimerInterval9) {
        const int n = static_cast<int>(nId - kTimerInterval1) + 1;
        return Format(dbgmsg::kIntTimer, n, n);
    }
    return Text(nId == kTimerSleep ? dbgmsg::kTimerSleep : dbgmsg::kTimerRecv);
}

}  // namespace

// As a Qt::Tool window with the main frame as its parent, it stays above that frame and is deleted
// with it.
CRunStateWindow::CRunStateWindow(QWidget* mainFrame) : QDialog(mainFrame, Qt::Tool) {
    setObjectName(QStringLiteral("RunStateWindow"));
    setWindowTitle(Text(dbgmsg::kRunStateTitle));
    auto* layout = new QVBoxLayout(this);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("Status"));
    layout->addWidget(m_pStatus);
    // The height limit leaves spare room to the receive view, the one widget added with a stretch
    // factor.
    auto list = [&](const FixedText& title, const char* name) {
        layout->addWidget(Heading(title, this));
        auto* l = new QListWidget(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setMaximumHeight(110);
        layout->addWidget(l);
        return l;
    };
    m_pStacks = list(dbgmsg::kCallsTitle, "Stacks");
    m_pLoops = list(dbgmsg::kLoopsTitle, "Loops");
    m_pInterrupts = list(dbgmsg::kInterruptsTitle, "Interrupts");
    m_pTimers = list(dbgmsg::kTimersTitle, "Timers");
    layout->addWidget(Heading(dbgmsg::kLinesTitle, this));
    m_pLines = new QLabel(this);
    m_pLines->setObjectName(QStringLiteral("Lines"));
    layout->addWidget(m_pLines);
    m_pRecvTitle = Heading(dbgmsg::kRecvTitle, this);
    layout->addWidget(m_pRecvTitle);
    layout->addWidget(new QLabel(Text(dbgmsg::kRecvColumns), this));
    m_pRecv = new QPlainTextEdit(this);
    m_pRecv->setObjectName(QStringLiteral("Receive"));
    m_pRecv->setReadOnly(true);
    m_pRecv->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pRecv->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A whole row of 16 bytes and its text fits, and eight rows show.
    const QFontMetrics metrics(m_pRecv->font());
    const QString widest = HexRows(std::vector<uint8_t>(16, 'W'), 16).trimmed();
    m_pRecv->setMinimumWidth(metrics.horizontalAdvance(widest + QStringLiteral("WW")) +
                             2 * m_pRecv->frameWidth() + 24);
    m_pRecv->setMinimumHeight(metrics.lineSpacing() * 8 + 2 * m_pRecv->frameWidth() + 8);
    layout->addWidget(m_pRecv, 1);
    m_pSendTitle = new QLabel(this);
    m_pSendTitle->setObjectName(QStringLiteral("Send"));
    layout->addWidget(m_pSendTitle);
    // The timer list is left out, since its entries carry no line.
    for (QListWidget* l : {m_pStacks, m_pLoops, m_pInterrupts})
        connect(l, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const QVariant line = item->data(Qt::UserRole);
            // Entries added by plain addItem(), such as the mask state and the pending interrupts,
            // have no line data, so a click on them does nothing.
            if (line.isValid()) emit lineClicked(line.toInt());
        });
    resize(std::max(460, m_pRecv->minimumWidth() + 24), 720);
}

QColor CRunStateWindow::ChangedColour() {
    return QColor(0xff, 0xf1, 0x76);
}

// The fixed codes are tested first, then the button range; whatever is left is numbered as a timer
// interrupt, so callers must pass a valid code. For example, kInterruptButton1 + 4 gives button 5.
QString CRunStateWindow::InterruptName(int nCode) {
    if (nCode == op::kInterruptReceive) return Text(dbgmsg::kIntReceive);
    if (nCode == op::kInterruptLineError) return Text(dbgmsg::kIntLineError);
    if (op::IsButtonInterrupt(nCode)) {
        const int n = nCode - op::kInterruptButton1 + 1;
        return Format(dbgmsg::kIntButton, n, n);
    }
    const int n = nCode - op::kInterruptTimer1 + 1;
    return Format(dbgmsg::kIntTimer, n, n);
}

// Cuts the bytes at nMaxBytes, then lays out rows of 16. Twenty bytes give a row at position 1 and
// one at 17, the second with 4 bytes and 12 blank cells. No bytes give an empty string.
QString CRunStateWindow::HexRows(std::span<const uint8_t> bytes, int nMaxBytes) {
    QString out;
    const size_t nShown = std::min(bytes.size(), static_cast<size_t>(nMaxBytes));
    for (size_t nRow = 0; nRow < nShown; nRow += 16) {
        QString hex, text;
        for (size_t i = nRow; i < nRow + 16; ++i) {
            if (i >= nShown) {
                // Three blanks are as wide as one byte's two digits and space, so the text of a
                // short last row stays in its column.
                hex += QStringLiteral("   ");
                continue;
            }
            const uint8_t b = bytes[i];
            hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            // Each byte is judged alone. Control bytes become dots, so a received line break
            // cannot split a row, and MarkChanges() can rely on one line per row.
            if (b >= 0x20 && b < 0x7F)
                text += QChar(b);
            else if (b >= 0xA1 && b <= 0xDF)  // half-width katakana
                text += FromCp932(std::string_view(reinterpret_cast<const char*>(&b), 1));
            else
                text += QLatin1Char('.');
        }
        // The received text goes in with the last arg() call, so a "%1" among the bytes is not
        // taken for a place marker.
        out += QStringLiteral("%1: %2 %3\n").arg(nRow + 1, 7).arg(hex, text);
    }
    // Exactly nMaxBytes bytes are shown whole, without this note.
    if (nShown < bytes.size()) out += Format(dbgmsg::kBufferCut, nMaxBytes) + QLatin1Char('\n');
    return out;
}

void CRunStateWindow::Show(const RunStateView& v) {
    if (!v.bRunning) {
        // What a run left behind is no state of any run.
        m_pStatus->setText(Text(dbgmsg::kStateIdle));
        // The stored texts stay but no longer count, so the next pause is not compared with one of
        // the ended run.
        m_bHavePause = false;
        Clear();
        return;
    }
    if (!v.bPaused)
        m_pStatus->setText(Text(dbgmsg::kStateRunning));
    else
        m_pStatus->setText(
            Format(dbgmsg::kStatePaused, v.nCurrentLine + 1, ReasonText(v).toUtf8().constData()) +
            (v.bWaiting ? QStringLiteral("\n") + Text(dbgmsg::kWaiting) : QString()) +
            (v.nHits > 0 ? QStringLiteral("\n") + Format(dbgmsg::kHits, v.nHits) : QString()));
    ShowLists(v);
    ShowLinesAndBuffers(v);
    // While the run goes on, m_lastPause is left alone, so the next pause is compared with the
    // previous pause and not with the states between.
    if (!v.bPaused) return;
    // Marking must come before storing, or the window would be compared with itself and nothing
    // marked. The first pause has nothing to compare with and stays unmarked.
    if (m_bHavePause) MarkChanges(m_lastPause);
    m_lastPause = Current();
    m_bHavePause = true;
}

// Takes the marks off along with the texts, but leaves the status label, which Show() has already
// set.
void CRunStateWindow::Clear() {
    for (QListWidget* l : {m_pStacks, m_pLoops, m_pInterrupts, m_pTimers}) l->clear();
    m_pLines->clear();
    m_pLines->setStyleSheet(QString());
    m_pRecvTitle->setText(Format(dbgmsg::kRecvTitle, 0, 0));
    m_pRecv->clear();
    m_pRecv->setExtraSelections({});
    m_pSendTitle->setText(Format(dbgmsg::kSendTitle, 0));
    m_pSendTitle->setStyleSheet(QString());
}

void CRunStateWindow::ShowLists(const RunStateView& v) {
    m_pStacks->clear();
    // The last element goes on top. One more call therefore moves the others down a place, and
    // MarkChanges(), which compares by place, may mark them too. A click leads to the caller's
    // line, not the return line.
    for (auto it = v.calls.rbegin(); it != v.calls.rend(); ++it)
        AddLineEntry(m_pStacks,
                     Format(it->bInterrupt ? dbgmsg::kInterruptFrame : dbgmsg::kCallFrame,
                            it->nCallerLine + 1, it->nReturnLine + 1),
                     it->nCallerLine);
    m_pLoops->clear();
    for (auto it = v.loops.rbegin(); it != v.loops.rend(); ++it)
        AddLineEntry(m_pLoops, Format(dbgmsg::kLoopFrame, it->nLoopLine + 1, it->nCount, it->nLeft),
                     it->nLoopLine);
    m_pInterrupts->clear();
    m_pInterrupts->addItem(Text(v.bInterruptsMasked ? dbgmsg::kMasked : dbgmsg::kNotMasked));
    for (const auto& b : v.bound)
        AddLineEntry(
            m_pInterrupts,
            Format(dbgmsg::kBound, InterruptName(b.nCode).toUtf8().constData(), b.nHandlerLine + 1),
            b.nHandlerLine);
    // All pending interrupts share one entry, which is absent when there are none.
    if (!v.pending.empty()) {
        QStringList names;
        for (int nCode : v.pending) names << InterruptName(nCode);
        m_pInterrupts->addItem(
            Format(dbgmsg::kPending, names.join(QStringLiteral(", ")).toUtf8().constData()));
    }
    m_pTimers->clear();
    for (const auto& t : v.timers) {
        // Named because both branches use its pointer; a temporary would be gone after this
        // statement.
        const QByteArray name = TimerName(t.nId).toUtf8();
        // INT64_MAX marks a timer without an end. Other values are microseconds shown as seconds:
        // 1500000 becomes "1.500".
        if (t.nRemainingMicros == INT64_MAX)
            m_pTimers->addItem(Format(dbgmsg::kTimerEndless, name.constData()));
        else
            m_pTimers->addItem(
                Format(dbgmsg::kTimerLeft, name.constData(),
                       QString::number(t.nRemainingMicros / 1e6, 'f', 3).toUtf8().constData()));
    }
}

void CRunStateWindow::ShowLinesAndBuffers(const RunStateView& v) {
    auto lamp = [&](uint32_t bit) {
        return (static_cast<uint32_t>(v.nModemLines) & bit) ? "ON" : "OFF";
    };
    // A negative value means no port. It has to be tested before the bits are read, since -1 has
    // every bit set and would show all lines as ON.
    const QString lines = v.nModemLines < 0
                              ? Text(dbgmsg::kNoPort)
                              : Format(dbgmsg::kModemLines, lamp(MS_CTS_ON), lamp(MS_DSR_ON),
                                       lamp(MS_RING_ON), lamp(MS_RLSD_ON));
    m_pLines->setText(lines + QLatin1Char('\n') +
                      Format(dbgmsg::kErrors, v.dwError, v.dwLineErrors));
    // A new text does not remove a style sheet, so the mark of an earlier pause is taken off here;
    // MarkChanges() sets it again where needed.
    m_pLines->setStyleSheet(QString());
    // The title gives the full size, even when the rows below are cut at kMaxShownBytes.
    m_pRecvTitle->setText(
        Format(dbgmsg::kRecvTitle, static_cast<int>(v.recv.size()), v.nLastRecvCount));
    m_pRecv->setPlainText(HexRows(v.recv, kMaxShownBytes));
    m_pRecv->setExtraSelections({});
    m_pSendTitle->setText(Format(dbgmsg::kSendTitle, static_cast<int>(v.send.size())));
    m_pSendTitle->setStyleSheet(QString());
}

// The values follow the member order of Shown; the empty braces stand for recvRows, filled below.
// Only texts are read, so marks set beforehand make no difference.
CRunStateWindow::Shown CRunStateWindow::Current() const {
    Shown shown{Texts(m_pStacks), Texts(m_pLoops),     Texts(m_pInterrupts), Texts(m_pTimers), {},
                m_pLines->text(), m_pSendTitle->text()};
    shown.recvRows = m_pRecv->toPlainText().split(QLatin1Char('\n'));
    return shown;
}

// Entries, rows and texts that differ from the same place at the last pause
// get the mark colour and a tip that says so.
void CRunStateWindow::MarkChanges(const Shown& before) {
    auto markList = [](QListWidget* list, const QStringList& old) {
        for (int i = 0; i < list->count(); ++i) {
            // An entry beyond the end of the old list counts as changed. One that has gone leaves
            // no mark.
            if (i < old.size() && old[i] == list->item(i)->text()) continue;
            list->item(i)->setBackground(ChangedColour());
            list->item(i)->setToolTip(Text(dbgmsg::kChangedTip));
        }
    };
    markList(m_pStacks, before.stacks);
    markList(m_pLoops, before.loops);
    markList(m_pInterrupts, before.interrupts);
    markList(m_pTimers, before.timers);
    const QString marked = QStringLiteral("background-color: %1;").arg(ChangedColour().name());
    if (m_pLines->text() != before.lines) m_pLines->setStyleSheet(marked);
    if (m_pSendTitle->text() != before.send) m_pSendTitle->setStyleSheet(marked);
    QList<QTextEdit::ExtraSelection> rows;
    const QStringList now = m_pRecv->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < now.size(); ++i) {
        // Skips the empty string that the split yields after the last row's line break.
        if (now[i].isEmpty() || (i < before.recvRows.size() && before.recvRows[i] == now[i]))
            continue;
        QTextEdit::ExtraSelection row;
        // Every line break starts a new block in the document, so row i of the split text is block
        // i.
        row.cursor = QTextCursor(m_pRecv->document()->findBlockByNumber(i));
        row.format.setBackground(ChangedColour());
        // The cursor selects no text, so it is this property that makes the colour appear, across
        // the whole width of the row.
        row.format.setProperty(QTextFormat::FullWidthSelection, true);
        rows.push_back(row);
    }
    m_pRecv->setExtraSelections(rows);
}

// No separate record is kept: each selection's cursor still stands in the block of its marked row.
QStringList CRunStateWindow::ChangedRows() const {
    QStringList rows;
    for (const QTextEdit::ExtraSelection& row : m_pRecv->extraSelections())
        rows << row.cursor.block().text();
    return rows;
}

// This and the getters below read the widgets back, so they return what the last Show() displayed.
QString CRunStateWindow::StatusText() const {
    return m_pStatus->text();
}
QStringList CRunStateWindow::StackTexts() const {
    return Texts(m_pStacks);
}
QStringList CRunStateWindow::LoopTexts() const {
    return Texts(m_pLoops);
}
QStringList CRunStateWindow::InterruptTexts() const {
    return Texts(m_pInterrupts);
}
QStringList CRunStateWindow::TimerTexts() const {
    return Texts(m_pTimers);
}
QString CRunStateWindow::LinesText() const {
    return m_pLines->text();
}
QString CRunStateWindow::ReceiveTitle() const {
    return m_pRecvTitle->text();
}
QString CRunStateWindow::ReceiveText() const {
    return m_pRecv->toPlainText();
}
QString CRunStateWindow::SendTitle() const {
    return m_pSendTitle->text();
}

}  // namespace pelnor
