/*
 * Shows a port's settings as lines of text and its modem inputs as lamps in a small tool window of
 * fixed size. The constructor builds the controls from two static tables, and later calls find
 * them by the ids given there; an unknown id is ignored or yields an empty result. ShowSettings
 * and ShowModemLamps update the controls whether or not the window is visible. Showing and hiding
 * go through ShowWindow, which also records the state and announces it.
 */
#include "dialogs/CommInfoDlg.h"

#include <QFrame>
#include <QLabel>
#include <QRadioButton>

#include "comm/CommDlg.h"
#include "res/UiMessages.h"
#include "ui/DisplayFonts.h"
#include "ui/QtText.h"

namespace pelnor {

namespace {

struct TextLayout {
    int nId;
    const FixedText& initial;
    int x, y, cx, cy;  // dialog units
};

// The constructor reads these rows by index up to m_texts.size(), so a row added or removed here
// needs the array size changed with it.
const TextLayout kTextLayout[] = {
    {CCommInfoDlg::kBaud, ui::kInfoBaud0, 2, 0, 86, 12},
    {CCommInfoDlg::kCts, ui::kInfoCts0, 2, 12, 57, 12},
    {CCommInfoDlg::kDsr, ui::kInfoDsr0, 2, 24, 57, 12},
    {CCommInfoDlg::kDtr, ui::kInfoDtr0, 2, 36, 97, 12},
    {CCommInfoDlg::kDsrSense, ui::kInfoDsrSense0, 2, 48, 57, 12},
    {CCommInfoDlg::kRts, ui::kInfoRts0, 2, 60, 97, 12},
    {CCommInfoDlg::kInQueue, ui::kInfoInQueue0, 2, 72, 117, 12},
    {CCommInfoDlg::kOutQueue, ui::kInfoOutQueue0, 2, 84, 117, 12},
    {CCommInfoDlg::kOutX, ui::kInfoOutX0, 122, 0, 65, 12},
    {CCommInfoDlg::kInX, ui::kInfoInX0, 122, 12, 65, 12},
    {CCommInfoDlg::kByteSize, ui::kInfoByteSize0, 122, 24, 77, 12},
    {CCommInfoDlg::kParity, ui::kInfoParity0, 122, 36, 57, 12},
    {CCommInfoDlg::kStopBits, ui::kInfoStopBits0, 122, 48, 77, 12},
    {CCommInfoDlg::kXon, ui::kInfoXon0, 122, 60, 62, 12},
    {CCommInfoDlg::kXoff, ui::kInfoXoff0, 122, 72, 62, 12},
};

struct LampLayout {
    int nId;
    const FixedText& text;
    int x;
    uint32_t dwBit;
};

// Row i belongs to m_lamps[i] in the constructor, in Lamp and in ShowModemLamps, so the order and
// number of rows must match that array.
const LampLayout kLampLayout[] = {
    {CCommInfoDlg::kLampCts, ui::kLampCts, 5, MS_CTS_ON},
    {CCommInfoDlg::kLampDsr, ui::kLampDsr, 59, MS_DSR_ON},
    {CCommInfoDlg::kLampRing, ui::kLampRing, 113, MS_RING_ON},
    {CCommInfoDlg::kLampRlsd, ui::kLampRlsd, 167, MS_RLSD_ON},
};

}  // namespace

CCommInfoDlg::CCommInfoDlg(QWidget* mainFrame) : QDialog(mainFrame) {
    setWindowTitle(Text(ui::kInfoCaption));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(DefaultDisplayFont());
    // Dialog units of the window's font: a quarter of the average character
    // width across, an eighth of the line height down.
    QFont dialogFont = font();
    // The size has to be final before the metrics are taken, since the whole layout is computed
    // from them.
    dialogFont.setPointSize(9);
    setFont(dialogFont);
    const QFontMetrics metrics(dialogFont);
    // The 52 letters give the average width. If they measure 364 pixels, the average is 7 and dx
    // is 1.75, so x = 122 lands at pixel 214 after rounding.
    const double dx = metrics.horizontalAdvance(
                          QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                      52.0 / 4.0;
    const double dy = metrics.height() / 8.0;
    auto rect = [&](int x, int y, int cx, int cy) {
        return QRect(qRound(x * dx), qRound(y * dy), qRound(cx * dx), qRound(cy * dy));
    };
    for (size_t i = 0; i < m_texts.size(); ++i) {
        const TextLayout& t = kTextLayout[i];
        auto* label = new QLabel(Text(t.initial), this);
        // Labels get 40 units more than their row says, as do the window and the line. The widest
        // in the right column ends at 122 + 77 + 40 = 239, inside the window's 243.
        label->setGeometry(rect(t.x, t.y, t.cx + 40, t.cy));
        label->setWordWrap(false);
        m_texts[i] = {t.nId, label};
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(rect(0, 97, 203 + 40, 1));
    for (size_t i = 0; i < m_lamps.size(); ++i) {
        const LampLayout& l = kLampLayout[i];
        auto* lamp = new QRadioButton(Text(l.text), this);
        // Radio buttons under one parent normally switch each other off, but several modem lines
        // can be on at once.
        lamp->setAutoExclusive(false);
        lamp->setFocusPolicy(Qt::NoFocus);
        lamp->setAttribute(Qt::WA_TransparentForMouseEvents);  // the user's clicks change nothing
        // The extra 4 units per index spread the lamps over the widened window: they start at 5,
        // 63, 121 and 179, and the last ends at 219.
        lamp->setGeometry(rect(l.x + 4 * static_cast<int>(i), 100, 40, 14));
        m_lamps[i] = lamp;
    }
    setFixedSize(rect(0, 0, 203 + 40, 115).size());
}

// Returns nullptr for an id without a label, so callers must test the result.
QLabel* CCommInfoDlg::Label(int nId) const {
    for (const TextControl& t : m_texts)
        if (t.nId == nId) return t.pLabel;
    return nullptr;
}

QRadioButton* CCommInfoDlg::Lamp(int nId) const {
    for (size_t i = 0; i < m_lamps.size(); ++i)
        if (kLampLayout[i].nId == nId) return m_lamps[i];
    return nullptr;
}

QString CCommInfoDlg::TextOf(int nId) const {
    const QLabel* label = Label(nId);
    return label ? label->text() : QString();
}

bool CCommInfoDlg::LampOn(int nId) const {
    const QRadioButton* lamp = Lamp(nId);
    return lamp && lamp->isChecked();
}

void CCommInfoDlg::SetText(int nId, const QString& text) {
    if (QLabel* label = Label(nId)) label->setText(text);
}

void CCommInfoDlg::ShowSettings(int, const CommSettings& settings) {
    // The first argument plays no part, and this form shows 2048 for both queue sizes.
    ShowSettings(settings, 2048, 2048);
}

void CCommInfoDlg::ShowSettings(const CommSettings& s, uint32_t dwInQueue, uint32_t dwOutQueue) {
    SetText(kBaud, Format(ui::kInfoBaud, static_cast<int>(s.BaudRate)));
    SetText(kCts, Text(s.fOutxCtsFlow ? ui::kInfoCtsOn : ui::kInfoCtsOff));
    SetText(kDsr, Text(s.fOutxDsrFlow ? ui::kInfoDsrOn : ui::kInfoDsrOff));
    // The mask keeps the index within 0 to 3 whatever the field holds; a value of 5 would show
    // entry 1.
    SetText(kDtr, Text(ui::kInfoDtr[s.fDtrControl & 3]));
    SetText(kDsrSense, Text(s.fDsrSensitivity ? ui::kInfoDsrSenseOn : ui::kInfoDsrSenseOff));
    SetText(kOutX, Text(s.fOutX ? ui::kInfoOutXOn : ui::kInfoOutXOff));
    SetText(kInX, Text(s.fInX ? ui::kInfoInXOn : ui::kInfoInXOff));
    SetText(kRts, Text(ui::kInfoRts[s.fRtsControl & 3]));
    SetText(kByteSize, Format(ui::kInfoByteSize, static_cast<int>(s.ByteSize)));
    // Only parities 0 to 3 are looked up in the table; 4 and above show the common text for other
    // values.
    SetText(kParity, s.Parity < 4 ? Text(ui::kInfoParity[s.Parity]) : Text(ui::kInfoParityOther));
    SetText(kStopBits,
            s.StopBits < 3 ? Text(ui::kInfoStopBits[s.StopBits]) : Text(ui::kInfoStopBitsOther));
    SetText(kXon, Format(ui::kInfoXon, static_cast<unsigned>(s.XonChar)));
    SetText(kXoff, Format(ui::kInfoXoff, static_cast<unsigned>(s.XoffChar)));
    SetText(kInQueue, Format(ui::kInfoInQueue, static_cast<long>(dwInQueue)));
    SetText(kOutQueue, Format(ui::kInfoOutQueue, static_cast<long>(dwOutQueue)));
}

void CCommInfoDlg::ShowModemLamps(uint32_t dwModemStatus) {
    for (size_t i = 0; i < m_lamps.size(); ++i)
        m_lamps[i]->setChecked((dwModemStatus & kLampLayout[i].dwBit) != 0);
}

void CCommInfoDlg::ShowWindow(bool bShow) {
    if (bShow) {
        // Placed only once, so later showings keep the spot the user moved the window to. With the
        // frame's right edge at 1000 and a width of 300, x becomes 676.
        if (!m_bPlaced && parentWidget()) {
            // First showing: the lower right corner of the main window.
            const QRect frame = parentWidget()->geometry();
            move(frame.right() - width() - 24, frame.bottom() - height() - 48);
            m_bPlaced = true;
        }
        // Set before show so that the window appears without taking the keyboard focus from the
        // main window.
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
    } else {
        hide();
    }
    m_bShown = bShow;
    // Emitted on every call, even if the state was already the same, so a connected slot that
    // calls ShowWindow unconditionally would recurse.
    emit shownChanged(bShow);
}

// Escape and the close button of a QDialog arrive here. Going through ShowWindow instead of the
// base class keeps m_bShown and the signal in step with what is on screen.
void CCommInfoDlg::reject() {
    ShowWindow(false);
}

}  // namespace pelnor
