// The run-state window: what the debugger shows of a run (the current line,
// the return and loop stacks, the interrupts, the timers, the lines and
// errors, and the receive buffer as hex with 1-based positions and its text).
// A line of the stacks or the current line, clicked, asks for that line to be
// shown in the sequence editor. From one pause to the next, what changed is
// marked; with no run, the window shows no run state at all.
#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>

#include "exec/RunStateView.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace pelnor {

class CRunStateWindow : public QDialog {
    Q_OBJECT
  public:
    explicit CRunStateWindow(QWidget* mainFrame);

    void Show(const RunStateView& view);
    // The receive buffer as the window shows it: rows of 16 bytes, each
    // "POSITION: HEX  TEXT", the position 1-based as the statements count.
    static QString HexRows(std::span<const uint8_t> bytes, int nMaxBytes);
    static QString InterruptName(int nCode);

    // What the window shows, for tests and screen readers.
    QString StatusText() const;
    QStringList StackTexts() const;
    QStringList LoopTexts() const;
    QStringList InterruptTexts() const;
    QStringList TimerTexts() const;
    QString LinesText() const;
    QString ReceiveTitle() const;
    QString ReceiveText() const;
    QString SendTitle() const;
    // The receive rows marked as changed since the last pause.
    QStringList ChangedRows() const;

    static constexpr int kMaxShownBytes = 65536;
    // The colour that marks what changed since the last pause.
    static QColor ChangedColour();

  signals:
    void lineClicked(int nLine);  // 0-based

  private:
    // What the last pause showed, to mark what the next one changes.
    struct Shown {
        QStringList stacks, loops, interrupts, timers, recvRows;
        QString lines, send;
    };
    void ShowLists(const RunStateView& v);
    void ShowLinesAndBuffers(const RunStateView& v);
    void MarkChanges(const Shown& before);
    Shown Current() const;
    void Clear();

    bool m_bHavePause = false;  // m_lastPause holds a pause of this run
    Shown m_lastPause;
    QLabel* m_pStatus;
    QListWidget* m_pStacks;
    QListWidget* m_pLoops;
    QListWidget* m_pInterrupts;
    QListWidget* m_pTimers;
    QLabel* m_pLines;
    QLabel* m_pRecvTitle;
    QPlainTextEdit* m_pRecv;
    QLabel* m_pSendTitle;
};

}  // namespace pelnor
