// Fixed texts of the timeline: the lane names, the window and its commands.
#pragma once

#include "text/Cp932.h"

namespace pelnor::tl {

inline const FixedText kSentLane{"送信"};
inline const FixedText kRecvLane{"受信"};
// The same rows of a tap's journal: the program under test (A) to the equipment (B) and back.
inline const FixedText kTapSentLane{"A→B"};
inline const FixedText kTapRecvLane{"B→A"};
inline const FixedText kGapLane{"応答"};
inline const FixedText kErrorLane{"エラー"};
inline const FixedText kTitle{"タイムライン"};
inline const FixedText kMenuItem{"タイムライン"};
inline const FixedText kButtonTip{"タイムライン"};
inline const FixedText kButtonPrompt{"送受信と制御線を時間軸に並べて表示します"};
inline const FixedText kTitleOfFile{"タイムライン-[%s]"};
inline const FixedText kSpanText{"表示範囲 %s"};
inline const FixedText kCursorText{"カーソル %s"};
// Cursors A and B: the time between them, in microseconds, and in character
// times at the port's rate ("A–B 12.345 ms = 12345 µs = 11.8 文字").
inline const FixedText kMarksText{"A–B %s = %s µs"};
inline const FixedText kMarksCharsText{"A–B %s = %s µs = %s 文字"};
inline const FixedText kFollowLive{"実行に追従"};
inline const FixedText kWholeRun{"全体"};
inline const FixedText kExportVisible{"表示範囲をエクスポート..."};
inline const FixedText kExportWhole{"全体をエクスポート..."};
inline const FixedText kOpenJournal{"記録ファイルを開く..."};
inline const FixedText kExportFilter{
    "SVG (*.svg);;PNG (*.png);;pcapng - Wireshark 用 (*.pcapng);;VCD - ロジックアナライザ用 "
    "(*.vcd)"};
inline const FixedText kJournalFilter{"記録ファイル (*.journal)"};
inline const FixedText kExportError{"ファイル %s に書き込めません。\n%s"};
inline const FixedText kOpenError{"記録ファイル %s を読めません。\n%s"};
// Why a line of a journal is not an event ("%s:%d: " and one of these), by JournalFault.
inline const FixedText kReadFaults[]{FixedText{"読めません"},
                                     FixedText{"時刻がありません"},
                                     FixedText{"種類がありません"},
                                     FixedText{"知らない種類です"},
                                     FixedText{"送受信のバイトが 16 進で書かれていません"},
                                     FixedText{"\\ の後の文字が正しくありません"},
                                     FixedText{"時刻が範囲の外です"}};
inline const FixedText kCannotOpen{"ファイルを開けません"};
// The status line's description of an event: "TX +1.000 ms [4] 4 バイト AB", "RTS オフ".
inline const FixedText kEventBytes{"バイト"};
inline const FixedText kLevelOn{"オン"};
inline const FixedText kLevelOff{"オフ"};
inline const FixedText kOpenSequenceOfJournal{
    "この記録はシーケンス %s のものです。\nそのシーケンスを開いて行を表示しますか？"};
inline const FixedText kSequenceMissing{
    "この記録のシーケンス %s が見つかりません。\n行は表示しません。"};
// The answer-time table and the search bar.
inline const FixedText kGapTable{"応答時間"};
inline const FixedText kGapColumns[]{FixedText{"送信の時刻"}, FixedText{"要求"}, FixedText{"応答"},
                                     FixedText{"応答時間"}};
inline const FixedText kGapSummary{"応答 %d 件   最小 %s   中央値 %s   99%% %s   最大 %s"};
inline const FixedText kNoGaps{"応答はまだありません"};
inline const FixedText kSearch{"検索"};
inline const FixedText kSearchLabel{"検索:"};
inline const FixedText kSearchHint{
    "例: RX contains 15、TX contains \"AB\"、gap > 50 ms、RTS off、ERROR"};
inline const FixedText kSearchPrevious{"前へ"};
inline const FixedText kSearchNext{"次へ"};
inline const FixedText kSearchPosition{"%d/%d 件"};
inline const FixedText kSearchNone{"見つかりません"};
inline const FixedText kSearchNotUnderstood{"検索条件が分かりません"};
inline const FixedText kNoEvents{"イベントはまだありません"};

}  // namespace pelnor::tl
