// The tap in the desktop program (ｵﾌﾟｼｮﾝ → タップ...): a dialog for A, B, the
// journal and the faults, and the tap itself on a thread of its own, its
// bytes in the send (A to B) and receive (B to A) windows and its log in the
// log window as they happen, the timeline fed live. Choosing the item again
// stops it.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <thread>

#include "tap/TapEngine.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;

namespace pelnor {

class CJournalWriter;
class CMainFrame;
class CProfile;

// What the dialog asks for; kept in the profile section [タップ].
struct DesktopTapChoice {
    QString deviceA, deviceB, journalPath, faults, seed;
};

class CTapDialog : public QDialog {
    Q_OBJECT
  public:
    CTapDialog(const DesktopTapChoice& choice, QWidget* pParent);
    DesktopTapChoice Choice() const;
    // The settings of the choice: true, or false with the box told.
    bool Settings(TapSettings& settings);
    void accept() override;

  private:
    QLineEdit *m_pA, *m_pB, *m_pJournal, *m_pSeed;
    QPlainTextEdit* m_pFaults;
};

class CDesktopTap : public QObject, public ITapListener {
    Q_OBJECT
  public:
    static constexpr const char* kSection = "タップ";

    CDesktopTap(CMainFrame& frame, CProfile& profile);
    ~CDesktopTap() override;
    // The menu item: checked while the tap runs.
    QAction* MenuAction() const { return m_pAction; }
    bool IsRunning() const { return m_pEngine != nullptr; }
    // Ends a running tap (as choosing the item again does).
    void Stop();

    // On the tap's thread: handed on to the windows on the UI thread.
    void OnTapData(int nDirection, const uint8_t* pBytes, size_t n) override;
    void OnTapLog(std::string_view textCp932) override;

  private:
    void OnTriggered();
    // Opens the journal and both sides and starts the loop: false, after the box, when it cannot.
    bool Start(const TapSettings& settings, const QString& journalPath);
    void Finish(TapEnd end);

    CMainFrame& m_frame;
    CProfile& m_profile;
    QAction* m_pAction;
    std::shared_ptr<CJournalWriter> m_pJournal;
    std::unique_ptr<CTapEngine> m_pEngine;
    std::thread m_thread;
    int m_stopFds[2] = {-1, -1};
    std::thread::id m_uiThread;
};

}  // namespace pelnor
