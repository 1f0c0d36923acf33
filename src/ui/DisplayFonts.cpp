/*
 * Keeps one LOGFONT per window kind in four globals and converts it between profile keys, record
 * and QFont. LoadDisplayFonts fills the records from the profile; until it has run they are zero
 * and DisplayFont answers with the default font. ChooseDisplayFont starts its dialog from
 * DisplayFont and passes an accepted font to StoreDisplayFont, which replaces the record and then
 * writes it out key by key. FontRecord and SectionOf pick the global and the profile section for a
 * kind, so a new kind needs a case in both.
 */
#include "ui/DisplayFonts.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "profile/Profile.h"
#include "res/HelpMessages.h"
#include "res/UiMessages.h"
#include "ui/JapaneseUi.h"
#include "ui/ProfileWriteWarning.h"
#include "ui/QtText.h"

namespace pelnor {

LOGFONT g_lfSeqFont;
LOGFONT g_lfSendFont;
LOGFONT g_lfRecvFont;
LOGFONT g_lfLogFont;

namespace {

// Combined with FF_MODERN this makes the stored pitch value of a monospace font: 0x01 | 0x30 =
// 0x31, written to the profile as 49.
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t FF_MODERN = 0x30;
constexpr int FW_NORMAL = 400;
constexpr double kScreenDpi = 96.0;  // the resolution a record's height is counted in
constexpr double kDefaultPointSize = 10.0;

// The integer keys of a record, in the order they are written.
constexpr const char* kIntKeys[] = {
    "lfHeight",        "lfWidth",     "lfEscapement",    "lfOrientation", "lfWeight",
    "lfItalic",        "lfUnderline", "lfStrikeOut",     "lfCharSet",     "lfOutPrecision",
    "lfClipPrecision", "lfQuality",   "lfPitchAndFamily"};
constexpr const char* kFaceKey = "lfFaceName";

// Log leaves the switch and takes the last return, as it does in FontRecord, so a value outside
// the enumeration also ends up with the log font.
const char* SectionOf(WindowKind kind) {
    switch (kind) {
        case WindowKind::Seq:
            return kSeqFontSection.utf8;
        case WindowKind::Send:
            return kSendFontSection.utf8;
        case WindowKind::Recv:
            return kRecvFontSection.utf8;
        case WindowKind::Log:
            break;
    }
    return kLogFontSection.utf8;
}

// Pointers to the integer fields of a record, in key order; byte fields as int.
void ReadFields(const LOGFONT& r, int (&values)[13]) {
    // The order must match kIntKeys and WriteFields: the index is all that ties a value to its
    // key, so a swap here would store fields under each other's names.
    const int v[13] = {r.lfHeight,        r.lfWidth,        r.lfEscapement,    r.lfOrientation,
                       r.lfWeight,        r.lfItalic,       r.lfUnderline,     r.lfStrikeOut,
                       r.lfCharSet,       r.lfOutPrecision, r.lfClipPrecision, r.lfQuality,
                       r.lfPitchAndFamily};
    std::copy(std::begin(v), std::end(v), values);
}

// The inverse of ReadFields. The casts keep the low eight bits of a byte field, so 300 in the
// profile becomes 44.
void WriteFields(LOGFONT& r, const int (&v)[13]) {
    r.lfHeight = v[0];
    r.lfWidth = v[1];
    r.lfEscapement = v[2];
    r.lfOrientation = v[3];
    r.lfWeight = v[4];
    r.lfItalic = static_cast<uint8_t>(v[5]);
    r.lfUnderline = static_cast<uint8_t>(v[6]);
    r.lfStrikeOut = static_cast<uint8_t>(v[7]);
    r.lfCharSet = static_cast<uint8_t>(v[8]);
    r.lfOutPrecision = static_cast<uint8_t>(v[9]);
    r.lfClipPrecision = static_cast<uint8_t>(v[10]);
    r.lfQuality = static_cast<uint8_t>(v[11]);
    r.lfPitchAndFamily = static_cast<uint8_t>(v[12]);
}

// Copies a UTF-8 face name into the 32-byte field, cut at a character boundary.
void SetFaceName(LOGFONT& r, std::string_view face) {
    // At most 31 bytes, which leaves room for the terminating NUL. face[n] is the first byte
    // dropped; while it is a UTF-8 continuation byte the cut lies inside a character and moves
    // back. Eleven three-byte characters (33 bytes) start at n = 31, step to 30, where a lead byte
    // stands, and keep ten characters. A name that fits skips the loop, so face[n] is not read
    // past its end.
    size_t n = std::min(face.size(), sizeof r.lfFaceName - 1);
    while (n > 0 && n < face.size() && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80) --n;
    std::memset(r.lfFaceName, 0, sizeof r.lfFaceName);
    std::memcpy(r.lfFaceName, face.data(), n);
}

// Whether every character is as wide as every other (Japanese monospace fonts
// do not always say so of themselves).
bool IsMonospace(const QFont& font) {
    // The font's own flag is asked first; failing that, a narrow and a wide letter are measured,
    // and equal advances count as monospace.
    const QFontMetrics metrics(font);
    return QFontInfo(font).fixedPitch() || metrics.horizontalAdvance(QLatin1Char('i')) ==
                                               metrics.horizontalAdvance(QLatin1Char('W'));
}

// Heights are whole pixels at 96 dpi: the size chosen is the whole point size
// that gives the height, else the half point nearest to it.
double PointsOfHeight(int nPixels) {
    // 13 pixels are 9.75 points; 10 points give 13.33, rounded to 13, so the answer is 10. 14
    // pixels are 10.5 points; the rounded 11 would give 15 pixels, so the answer stays 10.5.
    const double points = nPixels * 72.0 / kScreenDpi;
    const double whole = std::round(points);
    if (std::lround(whole * kScreenDpi / 72.0) == nPixels) return whole;
    return std::round(points * 2.0) / 2.0;
}

bool WriteFontProfile(WindowKind kind, CProfile& profile) {
    const LOGFONT& record = FontRecord(kind);
    int values[13];
    ReadFields(record, values);
    const char* section = SectionOf(kind);
    bool bWritten = true;
    // The write stands before the && so that it runs even after an earlier one failed; the other
    // way round, the first failure would skip the remaining keys.
    for (size_t i = 0; i < std::size(kIntKeys); ++i)
        bWritten = profile.WriteInt(section, kIntKeys[i], values[i]) && bWritten;
    return profile.WriteString(section, kFaceKey, record.lfFaceName) && bWritten;
}

}  // namespace

// Returns the global itself, not a copy: StoreDisplayFont and LoadDisplayFonts assign through it.
LOGFONT& FontRecord(WindowKind kind) {
    switch (kind) {
        case WindowKind::Seq:
            return g_lfSeqFont;
        case WindowKind::Send:
            return g_lfSendFont;
        case WindowKind::Recv:
            return g_lfRecvFont;
        case WindowKind::Log:
            break;
    }
    return g_lfLogFont;
}

QFont DefaultDisplayFont() {
    static const char* const kJapaneseMonospace[] = {"Noto Sans Mono CJK JP", "IPAGothic",
                                                     "IPAexGothic", "VL Gothic", "TakaoGothic"};
    const QStringList families = QFontDatabase::families();
    // The list is in order of preference: the first installed family wins, and the system's fixed
    // font serves when none is there.
    for (const char* name : kJapaneseMonospace) {
        const QString family = QString::fromLatin1(name);
        if (families.contains(family)) {
            QFont font(family);
            font.setPointSizeF(kDefaultPointSize);
            font.setFixedPitch(true);
            font.setStyleHint(QFont::TypeWriter);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(kDefaultPointSize);
    return font;
}

QFont DisplayFont(WindowKind kind) {
    const LOGFONT& record = FontRecord(kind);
    // The face name alone decides whether a font was chosen; the other fields are ignored while it
    // is empty.
    if (record.lfFaceName[0] == '\0') return DefaultDisplayFont();
    return QFontFromLogFont(record);
}

LOGFONT LogFontFromQFont(const QFont& font) {
    LOGFONT record;
    double points = font.pointSizeF();
    // A QFont sized in pixels reports a point size of -1, so its pixels are converted at 96 dpi:
    // 16 pixels become 12 points.
    if (points <= 0 && font.pixelSize() > 0) points = font.pixelSize() * 72.0 / kScreenDpi;
    if (points <= 0) points = kDefaultPointSize;
    // Negative by the LOGFONT convention for character height, as against cell height; 10 points
    // give -13. QFontFromLogFont takes the absolute value, so it reads either sign.
    record.lfHeight = -static_cast<int32_t>(std::lround(points * kScreenDpi / 72.0));
    record.lfWeight = font.weight();
    record.lfItalic = font.italic() ? 1 : 0;
    record.lfUnderline = font.underline() ? 1 : 0;
    record.lfStrikeOut = font.strikeOut() ? 1 : 0;
    record.lfCharSet = SHIFTJIS_CHARSET;
    record.lfPitchAndFamily = IsMonospace(font) ? (FIXED_PITCH | FF_MODERN) : 0;
    SetFaceName(record, font.family().toStdString());
    return record;
}

QFont QFontFromLogFont(const LOGFONT& record) {
    QFont font(QString::fromUtf8(record.lfFaceName));
    if (record.lfHeight != 0) {
        font.setPointSizeF(PointsOfHeight(std::abs(record.lfHeight)));
    } else {
        font.setPointSizeF(kDefaultPointSize);
    }
    // Weight 0 means no preference and becomes 400. The clamp keeps a profile value within the 1
    // to 1000 that Qt accepts: 5000 becomes 1000.
    font.setWeight(static_cast<QFont::Weight>(
        std::clamp(record.lfWeight == 0 ? FW_NORMAL : record.lfWeight, 1, 1000)));
    font.setItalic(record.lfItalic != 0);
    font.setUnderline(record.lfUnderline != 0);
    font.setStrikeOut(record.lfStrikeOut != 0);
    if (record.lfPitchAndFamily & FIXED_PITCH) font.setFixedPitch(true);
    return font;
}

bool StoreDisplayFont(WindowKind kind, const QFont& font, CProfile& profile) {
    LOGFONT record = LogFontFromQFont(font);
    record.lfCharSet = SHIFTJIS_CHARSET;
    // Must precede the write, since WriteFontProfile reads the record through FontRecord(kind).
    FontRecord(kind) = record;
    return WriteFontProfile(kind, profile);
}

namespace {

// The dialog's sample shows Latin letters only; the program's texts are Japanese.
void ShowJapaneseSample(QFontDialog& dialog) {
    // The sample field is recognised by Qt's own sample text; if no line edit holds exactly that,
    // nothing changes.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->text() == QLatin1String("AaBbYyZz")) edit->setText(Text(ui::kFontSample));
}

}  // namespace

bool ChooseDisplayFont(QWidget* parent, WindowKind kind, CProfile& profile) {
    QFontDialog dialog(DisplayFont(kind), parent);
    // The sample and style changes below look for Qt's child widgets, which a native dialog would
    // not show.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    ShowJapaneseSample(dialog);
    UseJapaneseStyleNames(dialog);
    dialog.setCurrentFont(DisplayFont(kind));
    if (dialog.exec() != QDialog::Accepted) return false;
    const QFont chosen = dialog.selectedFont();
    // A failed write is reported but still returns true: the record has already changed, so the
    // caller has a new font to apply.
    if (!StoreDisplayFont(kind, chosen, profile)) ReportProfileNotWritten(parent, profile);
    return true;
}

void LoadDisplayFonts(CProfile& profile) {
    for (WindowKind kind : {WindowKind::Seq, WindowKind::Send, WindowKind::Recv, WindowKind::Log}) {
        const char* section = SectionOf(kind);
        int values[13];
        // A missing key falls back to 0, which QFontFromLogFont reads as 10 points for the height
        // and 400 for the weight.
        for (size_t i = 0; i < std::size(kIntKeys); ++i)
            values[i] = profile.GetInt(section, kIntKeys[i], 0);
        LOGFONT record;
        WriteFields(record, values);
        SetFaceName(record, profile.GetString(section, kFaceKey, ""));
        FontRecord(kind) = record;
    }
}

}  // namespace pelnor
