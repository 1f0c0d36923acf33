// Fixed texts of the compile-progress, system-environment and start-up
// windows, the fonts and the help window.
#pragma once

#include "text/Cp932.h"

namespace pelnor {

// Compile-progress window.
inline const FixedText kCompileProgressTitle{"シーケンス　コンパイル中.."};
inline const FixedText kCompileProgressStart{" 0 %"};

// System-environment dialog.
inline const FixedText kSysEnvTitle{"　Ｐｅｌｎｏｒ　システム環境変更"};
inline const FixedText kSysEnvTopMost{"ウィンドウを常に手前に表示"};
inline const FixedText kSysEnvComp{"コンパイル時に経過ウィンドウを表示"};
inline const FixedText kSysEnvLine{"実行時に１行全て選択表示"};
inline const FixedText kSysEnvLineNote{"（チェックしない場合は、行先頭にカーソルが表示される）"};
inline const FixedText kSysEnvRunLine{"実行する行を選択／スクロール表示"};
inline const FixedText kSysEnvAutoRun{"起動時に自動実行（ファイル指定で起動時のみ有効）"};
inline const FixedText kSysEnvAutoEnd{
    "シーケンス実行終了でＰｅｌｎｏｒも終了（自動実行時のみ有効）"};
inline const FixedText kSysEnvAutoEndNote{
    "（各画面の書き込み確認は、表示されず内容は、破棄されます）"};
inline const FixedText kSysEnvUserB{"ユーザーボタンのみ表示で実行"};
inline const FixedText kSysEnvOk{"変　更"};
inline const FixedText kSysEnvCancel{"キャンセル"};
inline const FixedText kSysEnvDiscardQuestion{"変更を無効にしますか？"};
inline const FixedText kSysEnvDiscardTitle{"Ｐｅｌｎｏｒ　システム設定"};

// Profile section and keys of the system environment.
inline const FixedText kSysEnvSection{"システム環境"};

// Profile sections of the four display fonts.
inline const FixedText kSeqFontSection{"表示フォント"};
inline const FixedText kSendFontSection{"送信フォント"};
inline const FixedText kRecvFontSection{"受信フォント"};
inline const FixedText kLogFontSection{"ログフォント"};

// A setting that could not be written to the profile (%1: the file).
inline const FixedText kProfileNotWritten{
    "設定ファイルに書き込めませんでした。\n%1\n変更は今回の実行中だけ有効です。"};
inline const FixedText kProfileNotWrittenTitle{"Ｐｅｌｎｏｒ"};

// Help window.
inline const FixedText kHelpWindowTitle{"Ｐｅｌｎｏｒ ヘルプ"};
inline const FixedText kHelpContents{"目次"};
inline const FixedText kHelpBack{"戻る"};
inline const FixedText kHelpForward{"進む"};

}  // namespace pelnor
