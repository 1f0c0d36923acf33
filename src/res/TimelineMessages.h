// Fixed texts of the timeline: the lane names, the window and its commands.
#pragma once

#include "text/Cp932.h"

namespace pelnor::tl {

inline const FixedText kSentLane{"送信"};
inline const FixedText kRecvLane{"受信"};
inline const FixedText kGapLane{"応答"};
inline const FixedText kErrorLane{"エラー"};
inline const FixedText kTitle{"タイムライン"};
inline const FixedText kMenuItem{"タイムライン"};
inline const FixedText kButtonTip{"タイムライン"};
inline const FixedText kButtonPrompt{"送受信と制御線を時間軸に並べて表示します"};
inline const FixedText kTitleOfFile{"タイムライン-[%s]"};
inline const FixedText kSpanText{"表示範囲 %s"};
inline const FixedText kCursorText{"カーソル %s"};
inline const FixedText kMarksText{"マーク間 %s"};
inline const FixedText kFollowLive{"実行に追従"};
inline const FixedText kWholeRun{"全体"};
inline const FixedText kExportVisible{"表示範囲をエクスポート..."};
inline const FixedText kExportWhole{"全体をエクスポート..."};
inline const FixedText kOpenJournal{"記録ファイルを開く..."};
inline const FixedText kExportFilter{"SVG (*.svg);;PNG (*.png)"};
inline const FixedText kJournalFilter{"記録ファイル (*.journal)"};
inline const FixedText kExportError{"ファイル %s に書き込めません。\n%s"};
inline const FixedText kOpenError{"記録ファイル %s を読めません。\n%s"};
// Why a line of a journal is not an event ("%s:%d: " and one of these), by JournalFault.
inline const FixedText kReadFaults[]{FixedText{"読めません"},
                                     FixedText{"時刻がありません"},
                                     FixedText{"種類がありません"},
                                     FixedText{"知らない種類です"},
                                     FixedText{"送受信のバイトが 16 進で書かれていません"},
                                     FixedText{"\\ の後の文字が正しくありません"}};
inline const FixedText kCannotOpen{"ファイルを開けません"};
// The status line's description of an event: "TX +1.000 ms [4] 4 バイト AB", "RTS オフ".
inline const FixedText kEventBytes{"バイト"};
inline const FixedText kLevelOn{"オン"};
inline const FixedText kLevelOff{"オフ"};
inline const FixedText kOpenSequenceOfJournal{
    "この記録はシーケンス %s のものです。\nそのシーケンスを開いて行を表示しますか？"};
inline const FixedText kSequenceMissing{
    "この記録のシーケンス %s が見つかりません。\n行は表示しません。"};
inline const FixedText kNoEvents{"イベントはまだありません"};

}  // namespace pelnor::tl
