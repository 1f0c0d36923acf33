/*
 * Keeps one LOGFONT record for each of the four windows and hands them out by reference, so a
 * write through FontRecord changes the shared record itself. The QFont side is independent of
 * those records: each function returning a QFont gives the same default face, whichever window
 * asks.
 */
#include "app/DisplayFonts.h"

namespace pelnor {

LOGFONT g_lfSeqFont;
LOGFONT g_lfSendFont;
LOGFONT g_lfRecvFont;
LOGFONT g_lfLogFont;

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
QFont DisplayFont(WindowKind) {
    return DefaultDisplayFont();
}
QFont DefaultDisplayFont() {
    return QFont(QStringLiteral("Noto Sans Mono CJK JP"));
}
bool ChooseDisplayFont(QWidget*, WindowKind, CProfile&) {
    return false;
}
void StoreDisplayFont(WindowKind, const QFont&, CProfile&) {}
void LoadDisplayFonts(CProfile&) {}
LOGFONT LogFontFromQFont(const QFont&) {
    return {};
}
QFont QFontFromLogFont(const LOGFONT&) {
    return DefaultDisplayFont();
}

}  // namespace pelnor
