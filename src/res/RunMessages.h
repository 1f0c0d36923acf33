// Every text a run writes into the data windows or shows in a message box.
#pragma once

#include "text/Cp932.h"

namespace pelnor::runmsg {

// Fatal run errors: the log text and the message-box text.
inline const FixedText kProgramErrorLog{"【プログラムエラー】"};
// The log texts stand in full-width brackets while the box texts are plain sentences, so a change
// of wording has to be made in both halves of a pair.
inline const FixedText kProgramErrorBox{"プログラムエラーです。（ごめんなさい！）"};
inline const FixedText kStackOverflowLog{"【スタックオーバーフローエラー】"};
inline const FixedText kStackOverflowBox{"スタックオーバーフローが発生しました。"};
inline const FixedText kStackEmptyLog{"【スタックエラー】"};
inline const FixedText kStackEmptyBox{"戻り先がありません。（スタックエラー）"};
inline const FixedText kSendOverflowLog{"【送信バッファオーバーフローエラー】"};
inline const FixedText kSendOverflowBox{
    "送信バッファがいっぱいです。（送信バッファオーバーフローエラー）"};
inline const FixedText kRecvOverflowLog{"【受信バッファオーバーフローエラー】"};
inline const FixedText kRecvOverflowBox{
    "受信バッファがいっぱいです。（受信バッファオーバーフローエラー）"};
inline const FixedText kCommPortFailedBox{"通信ポートでエラーです。"};

// Sending.
inline const FixedText kSendDone{"【送信終了】 %d バイト送信"};
inline const FixedText kWriteError{"【ポートＷＲＩＴＥエラー[%d]】【送信中止】"};
// Takes the error number first and the byte count second. Both are integers, so swapped arguments
// would still print: error 5 after 12 bytes must read [5] and then 12.
inline const FixedText kWriteErrorSent{"【ポートＷＲＩＴＥエラー[%d]】【送信中止】 %d バイト送信"};
inline const FixedText kSendRecvShort{"【送信する為の受信バッファデータ不足エラー】【送信中止】"};
inline const FixedText kSendFileError{"【送信ファイルエラー】[%s]"};
inline const FixedText kSendFileSizeError{"【送信ファイルサイズエラー】[%s]"};
// Pads to two digits, so a value of 5 reads 0x05. Pass it as a non-negative int: a signed char
// holding -1 would widen and print as FFFFFFFF where int has 32 bits.
inline const FixedText kBccShown{"0x%02X(BCC）"};
inline const FixedText kBccShort{"【ＢＣＣ送信で２バイト未満送信】【送信中止】"};
// A missing STX and a missing ETX or ETB have separate texts, so the log tells which end of the
// block was not sent.
inline const FixedText kBccNoStx{"【ＢＣＣ送信する為のＳＴＸ未送信エラー】【送信中止】"};
inline const FixedText kBccNoEtx{"【ＢＣＣ送信する為のＥＴＸ／ＥＴＢ未送信エラー】【送信中止】"};
inline const FixedText kSbuffClrError{"【送信バッファクリア(SBUFF_CLR)エラー[%d]】"};
inline const FixedText kSbuffFileError{"受信バッファクリア(SBUFF_FILE)エラー"};

// Receiving.
inline const FixedText kRecvTimeOut{"【受信タイムアウト】%d バイト受信"};
inline const FixedText kRecvDone{"【受信終了】 %d バイト受信"};
inline const FixedText kRecvFileError{"【受信データファイルエラー】"};
// Carries the same two integers in the same order as kWriteErrorSent: error number, then byte
// count.
inline const FixedText kReadError{"【ポートＲＥＡＤエラー[%d]】【受信中止】 %d バイト受信"};
inline const FixedText kRbuffClrError{"【受信バッファクリア(RBUFF_CLR)エラー[%d]】"};
inline const FixedText kRbuffFileError{"受信バッファクリア(RBUFF_FILE)エラー"};

// Conditions.
inline const FixedText kModemStatusError{"【ライン状態取得エラー[%d]】"};
inline const FixedText kCondFileError{"【判断ファイルエラー】[%s]"};
inline const FixedText kCondFileSizeError{"【判断ファイルサイズエラー】[%s]"};
// The minimum named here is three received bytes, one more than the two sent bytes of kBccShort,
// so the two sides cannot share a text.
inline const FixedText kBccCheckShort{"【ＢＣＣ判断で３バイト未満受信】"};
inline const FixedText kBccCheckNoStx{"【ＢＣＣ判断でＳＴＸ未受信】"};
inline const FixedText kBccCheckNoEtx{"【ＢＣＣ判断でＥＴＸ／ＥＴＢ未受信】"};

// Port control, processes and files.
inline const FixedText kOpenError{"【ポートＯＰＥＮ(OPEN)エラー[%d]】"};
// The statement name in the parentheses tells the four control-line texts apart; the placeholder
// takes only the error number.
inline const FixedText kDtrOnError{"【制御線制御(DTR_ON)エラー[%d]】"};
inline const FixedText kDtrOffError{"【制御線制御(DTR_OFF)エラー[%d]】"};
inline const FixedText kRtsOnError{"【制御線制御(RTS_ON)エラー[%d]】"};
inline const FixedText kRtsOffError{"【制御線制御(RTS_OFF)エラー[%d]】"};
inline const FixedText kExecError{"【コマンド実行(EXEC)エラー[%d]】"};
inline const FixedText kDelFileError{"【ファイル削除(DELFILE)エラー[%d]】"};

// Line errors reported by the port, in the order they are written.
inline const FixedText kLineBreak{"【ブレーク条件検出】"};
inline const FixedText kLineFrame{"【フレーミングエラー】"};
inline const FixedText kLineIoError{"【通信中Ｉ／Ｏエラー】"};
inline const FixedText kLineMode{"【モードサポートエラー】"};
inline const FixedText kLineOverrun{"【オーバーランエラー】"};
// Names the device's receive buffer, whereas kRecvOverflowLog speaks of a receive buffer without
// the device, so the wordings have to stay distinct.
inline const FixedText kLineRxOver{"【デバイス受信バッファオーバーエラー】"};
inline const FixedText kLineParity{"【パリティエラー】"};
inline const FixedText kLineTxFull{"【デバイス送信バッファオーバーエラー】"};

}  // namespace pelnor::runmsg
