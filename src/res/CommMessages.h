// Texts of the serial port that the program shows.
#pragma once

#include "text/Cp932.h"

namespace pelnor {

// Shown once when a port is refused for lack of permission. Placeholders: the
// device, the user, the group, then the group and the user of the example command.
inline const FixedText kCommAccessHint{
    "通信ポート %s を開く権限がありません。\n"
    "ユーザー %s をグループ「%s」に加えてから、ログインし直してください。\n"
    "例: sudo usermod -aG %s %s"};

// The replay device's report, shown in the log after the line error.
// Placeholders: journal line, byte (1-based) within it, the recorded byte, the sent byte.
inline const FixedText kReplayDiverged{
    "【リプレイ不一致】ジャーナル %d 行目の %d バイト目: 記録 %02X、送信 %02X"};
// Placeholders: the last line of the journal, the sent byte.
inline const FixedText kReplayPastEnd{
    "【リプレイ不一致】ジャーナルの終わり（%d 行目）の後に送信: %02X"};
// A byte sent after the recorded session closed the port. Placeholders: the
// line of that CLOSE, the sent byte.
inline const FixedText kReplayPastClose{
    "【リプレイ不一致】ジャーナル %d 行目の CLOSE の後に送信: %02X"};

// Shown in the log after the OPEN error of a replay whose journal does not
// read. Placeholder: "FILE:LINE: reason", or "FILE: reason".
inline const FixedText kReplayCannotRead{"【リプレイ】ジャーナルを読めません: %s"};
// Logged after an OPEN whose session holds pauses longer than the replay
// plays. Placeholders: the longest pause in seconds, the journal line after
// the first such pause, how many more there are.
inline const FixedText kReplayPauseCut{
    "【リプレイ】%d 秒を超える待ちは %d 秒に縮めます: ジャーナル %d 行目の前（ほか %d か所）"};
// Shown after the OPEN error of a replay that must play sessions of its own
// port (the equipment's side of a tap) in a journal that has none.
// Placeholders: the file, the port number.
inline const FixedText kReplayNoSessionOfPort{
    "【リプレイ】ジャーナル %s に COM%d のセッションがありません"};

// The log window when a port's device went away and is waited for, and when
// it is back. Placeholders: the device, the seconds waited at most / the
// milliseconds it was away.
inline const FixedText kCommPortLost{
    "【通信ポート切断】%s が切断されました。%d 秒まで再接続を待ちます。"};
inline const FixedText kCommPortBack{"【通信ポート再接続】%s が %d ms 後に再接続されました。"};

}  // namespace pelnor
