// The four display fonts, one per window kind: kept as LOGFONT records,
// stored in the profile sections "表示フォント", "送信フォント", "受信フォント"
// and "ログフォント", and chosen with the font dialog.
#pragma once

#include <QFont>
#include <cstdint>

#include "exec/ExecHost.h"

class QWidget;

namespace pelnor {

class CProfile;

struct LOGFONT {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};

constexpr uint8_t SHIFTJIS_CHARSET = 128;

extern LOGFONT g_lfSeqFont;
extern LOGFONT g_lfSendFont;
extern LOGFONT g_lfRecvFont;
extern LOGFONT g_lfLogFont;

LOGFONT& FontRecord(WindowKind kind);

// The font for a window of that kind: from its record, or the default
// Japanese monospace font when no font was chosen.
QFont DisplayFont(WindowKind kind);
QFont DefaultDisplayFont();

// The font dialog for one kind, started from its record or the default. On OK
// the record (character set 128) is stored and written to the profile at
// once; returns true then, so that the caller applies DisplayFont(kind).
bool ChooseDisplayFont(QWidget* parent, WindowKind kind, CProfile& profile);
// Stores a chosen font as the kind's record and writes it to the profile;
// false when the profile could not be written (the record is set all the same).
bool StoreDisplayFont(WindowKind kind, const QFont& font, CProfile& profile);

// Reads the four records from the profile (start-up).
void LoadDisplayFonts(CProfile& profile);

// Conversions between a font and its record.
LOGFONT LogFontFromQFont(const QFont& font);
QFont QFontFromLogFont(const LOGFONT& record);

}  // namespace pelnor
