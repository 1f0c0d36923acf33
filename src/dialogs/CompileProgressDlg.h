// The compile-progress window: title, the line being compiled, a bar and a
// percentage. It disables the main window while it exists (and gives the
// focus back to where it was afterwards) and cannot be closed by the user; every update lets
// waiting events through so that the window repaints during a long compile.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <string_view>

#include "seq/SequenceView.h"

class QLabel;
class QProgressBar;

namespace pelnor {

class CCompileProgressDlg : public QDialog, public ICompileProgress {
    Q_OBJECT
  public:
    // Opens the window at once over mainWindow and disables that window's
    // top-level window (enabled again when this object is destroyed).
    explicit CCompileProgressDlg(QWidget* mainWindow);
    ~CCompileProgressDlg() override;

    // Moves the bar to nPos (0..100) and updates the percentage text.
    void ShowPosition(int nPos) override;
    // Shows one line of text (CP932), e.g. "12 行目  SEND_STX".
    void ShowLine(std::string_view textCp932) override;

    // The previous bar position, as the last ShowPosition left it.
    int PreviousPosition() const { return m_nPrevPos; }
    QString PercentText() const;
    // The last line text given (the label shows it within a frame).
    QString LineText() const;
    int BarPosition() const;

    // Enter and Esc leave the window open.
    void accept() override {}
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowPainted();
    QProgressBar* m_wndProgress = nullptr;
    QLabel* m_pPercent = nullptr;
    QLabel* m_pLine = nullptr;
    QString m_lineText;
    QElapsedTimer m_lineShown;
    int m_nLow = 0;
    int m_nHigh = 100;
    int m_nPrevPos = 0;
    QPointer<QWidget> m_pOwner;
    QPointer<QWidget> m_pOwnerFocus;  // given the focus back when the owner is enabled again
    bool m_bOwnerDisabled = false;
};

}  // namespace pelnor
