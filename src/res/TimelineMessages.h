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
inline const FixedText kExportFilter{
    "SVG (*.svg);;PNG (*.png);;pcapng - Wireshark 用 (*.pcapng);;VCD - ロジックアナライザ用 "
    "(*.vcd)"};
inline const FixedText kJournalFilter{"記録ファイル (*.journal)"};
inline const FixedText kExportError{"ファイル %s に書き込めません。\n%s"};
inline const FixedText kOpenError{"記録ファイル %s を読めません。\n%s"};
inline const FixedText kNoEvents{"イベントはまだありません"};

}  // namespace pelnor::tl
