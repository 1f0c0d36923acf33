// Texts of the tap that its log window shows (the journal's notes are the
// journal's own, in comm/Journal's form).
#pragma once

#include "text/Cp932.h"

namespace pelnor::tapmsg {

// Placeholder: the device.
inline const FixedText kSideA{"【タップ】COM1 (A、試験するプログラムの側): %s"};
inline const FixedText kSideB{"【タップ】COM2 (B、装置の側): %s"};
inline const FixedText kPtyLimits{
    "【タップ】疑似端末にはパリティ・データ長・DTR/RTS がありません。COM2 は 8 ビット・"
    "パリティなしで、DTR と RTS は ON のままです"};
// Placeholder: "115200 8N1 cts=0".
inline const FixedText kSettingsApplied{"【タップ】プログラムの設定を COM2 に反映しました: %s"};
// Placeholder: the reason.
inline const FixedText kSettingsNotApplied{"【タップ】COM2 には設定を反映できません: %s"};
// Placeholders: the port number, "CTS=1 DSR=1 RI=0 DCD=0".
inline const FixedText kLines{"【タップ】COM%d の相手の制御線: %s"};
// Placeholders: the port number, the reason.
inline const FixedText kNoBreak{"【タップ】COM%d はブレークを送れません: %s"};
// Placeholder: the seed.
inline const FixedText kSeed{"【障害】乱数の種: %s (--seed で同じ障害になります)"};
// Placeholder: the fault as the journal notes it ("a>b drop byte 5 (41)").
inline const FixedText kFault{"【障害】%s"};
// What failed on a side.
inline const FixedText kCannotOpen{"開けません"};
inline const FixedText kRead{"読み取り"};
inline const FixedText kWrite{"書き込み"};
inline const FixedText kHungUp{"回線が切れました"};
inline const FixedText kModemLines{"制御線"};
// Placeholders: A or B, the device, what failed (one of the above), the reason.
inline const FixedText kSideFailed{"【タップ】%s 側 (%s) の障害: %s: %s"};
// Placeholders: the journal, the reason.
inline const FixedText kJournalFailed{"【タップ】記録ファイル %s に書けません: %s"};

}  // namespace pelnor::tapmsg

namespace pelnor::tapmsg {

// The desktop program's tap: its menu item, dialog and boxes.
inline const FixedText kMenuItem{"タップ(&A)..."};
inline const FixedText kDialogTitle{"タップ"};
inline const FixedText kLabelA{"A (試験するプログラムの側)(&A):"};
inline const FixedText kLabelB{"B (装置の側)(&B):"};
inline const FixedText kLabelJournal{"記録ファイル(&J):"};
inline const FixedText kBrowse{"参照(&R)..."};
inline const FixedText kLabelFaults{"障害 (1 行に 1 つ、方向:種類[@N|%P][:値])(&F):"};
inline const FixedText kLabelSeed{"乱数の種(&S):"};
inline const FixedText kSeedHint{"空欄なら時刻から選びます"};
inline const FixedText kStart{"開始"};
inline const FixedText kCancel{"キャンセル"};
inline const FixedText kJournalFilter{"セッション記録 (*.journal);;すべてのファイル (*)"};
inline const FixedText kNeedBoth{"A と B の装置を入れてください。"};
// Placeholders: the line of the fault list, the fault, the reason.
inline const FixedText kBadFault{"障害の %d 行目の書き方が違います: %s\n%s"};
inline const FixedText kBadSeed{"乱数の種は 0 以上の整数で入れてください。"};
inline const FixedText kRunGoesOn{"シーケンスの実行中はタップできません。"};
// Placeholders: the file, the reason.
inline const FixedText kJournalCannotCreate{"記録ファイル %s を作れません: %s"};
// Placeholder: the reason, from the log.
inline const FixedText kEndedByFailure{"タップが止まりました: %s"};

}  // namespace pelnor::tapmsg
