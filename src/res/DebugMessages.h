// Fixed texts of the sequence debugger: its menu, its tool-bar button and the
// run-state window.
#pragma once

#include "text/Cp932.h"

namespace pelnor::dbgmsg {

// The debug menu and the window menu's item.
inline const FixedText kMenuDebug{"ﾃﾞﾊﾞｯｸﾞ(&D)"};
// The text after \t is the key shown in the menu's right-hand column, and & marks the access
// letter. The letters in this group (C, P, O, I, U, R, B, W, A, N, E, T) are all different, and a
// new item needs a free one.
inline const FixedText kItemContinue{"実行／続行(&C)\tF5"};
inline const FixedText kItemPause{"一時停止(&P)\tCtrl+F5"};
// F8 belongs to the standard key layout, where F10 stops the run. The layout of ui::kItemKeyIde
// puts step over on F10 instead, so this key text does not hold there.
inline const FixedText kItemStepOver{"ｽﾃｯﾌﾟ ｵｰﾊﾞｰ(&O)\tF8"};
inline const FixedText kItemStepInto{"ｽﾃｯﾌﾟ ｲﾝ(&I)\tF11"};
inline const FixedText kItemStepOut{"ｽﾃｯﾌﾟ ｱｳﾄ(&U)\tShift+F11"};
inline const FixedText kItemRunToCursor{"ｶｰｿﾙ行まで実行(&R)\tCtrl+F10"};
inline const FixedText kItemToggleBreakpoint{"ﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定／解除(&B)\tF9"};
inline const FixedText kItemCondition{"条件付きﾌﾞﾚｰｸﾎﾟｲﾝﾄ(&W)..."};
inline const FixedText kConditionTitle{"条件付きブレークポイント"};
// Placeholder: the line number. Bytes after "has" are two hex digits, so "rx has 06" means the
// byte 0x06, while the 3 in "hits >= 3" is a plain number.
inline const FixedText kConditionPrompt{
    "%d 行目で止まる条件 (空なら毎回止まります):\n"
    "例: rx has \"OK\"  /  rx has 06  /  cts off  /  hits >= 3  /  rxlen > 10 and dsr on"};
inline const FixedText kConditionError{"条件を読めません。\n%s"};
inline const FixedText kItemClearBreakpoints{"ﾌﾞﾚｰｸﾎﾟｲﾝﾄをすべて解除(&A)"};
inline const FixedText kItemStopOnInterrupt{"割り込みで止める(&N)"};
inline const FixedText kStopOnNone{"止めない"};
inline const FixedText kStopOnAny{"すべての割り込み"};
inline const FixedText kItemStopOnFatal{"止まるｴﾗｰで止める(&E)"};
inline const FixedText kItemTimeRunsOn{"一時停止中も時間を進める(&T)"};
inline const FixedText kItemRunState{"実 行 状 態"};
inline const FixedText kPauseText{"一時停止"};
inline const FixedText kPausePrompt{"実行を一時停止します。"};

// The run-state window.
inline const FixedText kRunStateTitle{"実行状態"};
inline const FixedText kStateIdle{"実行していません"};
inline const FixedText kStateRunning{"実行中"};
// Placeholders: the line, then one of the kReason texts. kReasonInterrupt has a placeholder of its
// own and must be filled first, giving for example "一時停止中: 12 行目 (割り込み 受信 (INT_RV))".
inline const FixedText kStatePaused{"一時停止中: %d 行目 (%s)"};
inline const FixedText kReasonUser{"一時停止"};
inline const FixedText kReasonBreakpoint{"ブレークポイント"};
inline const FixedText kReasonStep{"ステップ"};
inline const FixedText kReasonInterrupt{"割り込み %s"};
inline const FixedText kReasonFatal{"止まるエラー。続行すると実行を終わります"};
inline const FixedText kWaiting{"待っている文があります"};
inline const FixedText kHits{"このブレークポイントに来た回数: %d"};
inline const FixedText kCallsTitle{"戻り先スタック"};
// Placeholders: the line of the CALL, then the line it returns to. Both are integers, so swapping
// them goes unnoticed by the compiler.
inline const FixedText kCallFrame{"%d 行目から CALL( → 戻り先 %d 行目"};
inline const FixedText kInterruptFrame{"%d 行目の前で割り込み → 戻り先 %d 行目"};
inline const FixedText kLoopsTitle{"ループスタック"};
// Placeholders: the line of the LOOP, the number in its parentheses, the rounds left.
inline const FixedText kLoopFrame{"%d 行目の LOOP(%d): 残り %d 回"};
inline const FixedText kInterruptsTitle{"割り込み"};
inline const FixedText kMasked{"割り込み処理中 (RET まで次の割り込みは待つ)"};
inline const FixedText kNotMasked{"割り込みを受け付けます"};
inline const FixedText kBound{"%s → %d 行目"};
inline const FixedText kPending{"待っている割り込み: %s"};
inline const FixedText kTimersTitle{"タイマー"};
// Placeholders: the timer's name and the seconds left. The seconds are passed as text, so their
// decimals are settled before this format is filled.
inline const FixedText kTimerLeft{"%s: 残り %s 秒"};
inline const FixedText kTimerEndless{"%s: 終わりなし"};
inline const FixedText kLinesTitle{"信号線とエラー"};
inline const FixedText kModemLines{"CTS %s  DSR %s  RING %s  RLSD %s"};
inline const FixedText kNoPort{"ポートを開いていません"};
// The line error is padded to four hex digits: 8 shows as 0x0008.
inline const FixedText kErrors{"エラーコード %u  回線エラー 0x%04X"};
inline const FixedText kRecvTitle{"受信バッファ: %d バイト (最後の受信 %d バイト)"};
inline const FixedText kSendTitle{"送信バッファ: %d バイト"};
// Positions count from 1, so the first byte of the buffer is shown at 1, not 0.
inline const FixedText kRecvColumns{"位置は 1 から数えた 10 進、バイトは 16 進、右は文字"};
inline const FixedText kChangedTip{"前の一時停止から変わりました"};
inline const FixedText kBufferCut{"... (先頭の %d バイトまでを表示)"};

// The conditions of conditional breakpoints (column first).
inline const FixedText kCondEmpty{"%d 文字目: 条件がありません"};
inline const FixedText kCondEnd{"%d 文字目: 条件が途中で終わっています"};
// Unlike the other texts here, the column is where the unreadable rest begins, after a condition
// that was complete.
inline const FixedText kCondTrailing{"%d 文字目から後が条件として読めません"};
inline const FixedText kCondParen{"%d 文字目: 閉じ括弧 ) が必要です"};
// Names each word that can start a term. A new kind of condition has to be added here too, or the
// message misleads.
inline const FixedText kCondUnknown{
    "%d 文字目: rx has、rxlen、hits、cts、dsr、ring、rlsd、not、( のどれかが必要です"};
inline const FixedText kCondHas{"%d 文字目: rx の後には has が必要です"};
inline const FixedText kCondBytes{"%d 文字目: \"文字列\" か 16 進 2 桁のバイト (4F 4B) が必要です"};
inline const FixedText kCondQuote{"%d 文字目: 文字列が \" で閉じていません"};
inline const FixedText kCondEscape{"%d 文字目: \\ の後は r n t \\ \" xNN のどれかです"};
inline const FixedText kCondCompare{"%d 文字目: 比較 (= != < <= > >=) が必要です"};
// The upper bound is the largest nine-digit number and still fits a 32-bit int.
inline const FixedText kCondNumber{"%d 文字目: 0 から 999999999 の数が必要です"};
inline const FixedText kCondLineState{"%d 文字目: on か off (high か low) が必要です"};

// Names of the interrupts and the timers.
inline const FixedText kIntReceive{"受信 (INT_RV)"};
inline const FixedText kIntLineError{"回線エラー (INT_COMMERR)"};
// The timer's number is passed twice: timer 2 gives "タイマー 2 (INT_T2)". kIntButton works the same
// way.
inline const FixedText kIntTimer{"タイマー %d (INT_T%d)"};
inline const FixedText kIntButton{"ボタン %d (INT_B%d)"};
inline const FixedText kTimerSleep{"SLEEP"};
inline const FixedText kTimerRecv{"受信の時間切れ"};

}  // namespace pelnor::dbgmsg
