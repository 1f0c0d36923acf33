// The communication-information window: the line settings of the last
// successful open and the CTS, DSR, RING and RLSD lamps. It exists from
// start-up to the end, hidden or shown; it never changes a setting.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "comm/CommHost.h"

class QLabel;
class QRadioButton;

namespace pelnor {

class CCommInfoDlg : public QDialog, public ICommInfoSink {
    Q_OBJECT
  public:
    // The texts by control id, in the window's order.
    enum TextId {
        kBaud = 1021,
        kCts = 1026,
        kDsr = 1027,
        kDtr = 1028,
        kDsrSense = 1029,
        kRts = 1035,
        kInQueue = 1046,
        kOutQueue = 1047,
        kOutX = 1031,
        kInX = 1032,
        kByteSize = 1039,
        kParity = 1040,
        kStopBits = 1041,
        kXon = 1042,
        kXoff = 1043
    };
    enum LampId { kLampCts = 1022, kLampDsr = 1023, kLampRing = 1024, kLampRlsd = 1025 };

    explicit CCommInfoDlg(QWidget* mainFrame);

    void ShowSettings(int nPort, const CommSettings& settings) override;
    void ShowSettings(const CommSettings& settings, uint32_t dwInQueue, uint32_t dwOutQueue);
    void ShowModemLamps(uint32_t dwModemStatus) override;

    QString TextOf(int nId) const;
    bool LampOn(int nId) const;

    // Shows without taking the focus, or hides; IsShown() tells which was asked last.
    void ShowWindow(bool bShow);
    bool IsShown() const { return m_bShown; }

    void accept() override {}  // Enter does nothing
    void reject() override;    // Escape or the close box: hide

  signals:
    void shownChanged(bool bShown);

  private:
    void SetText(int nId, const QString& text);
    QLabel* Label(int nId) const;
    QRadioButton* Lamp(int nId) const;

    struct TextControl {
        int nId;
        QLabel* pLabel;
    };
    std::array<TextControl, 15> m_texts{};
    std::array<QRadioButton*, 4> m_lamps{};
    bool m_bPlaced = false;
    bool m_bShown = false;  // meant to be visible (the menu item's check)
};

}  // namespace pelnor
