// Fixed texts of the desktop program: captions, titles, menus, prompts,
// tool tips, status texts and the texts of its own dialogs.
#pragma once

#include "text/Cp932.h"

namespace pelnor::ui {

// Application and frame.
inline const FixedText kAppTitle{"Ｐｅｌｎｏｒ 【ＲＳ２３２Ｃ汎用シュミレータ】"};
// The same words stand in kSystemErrorTexts for ENOMEM; the two are separate texts, so a change
// here does not reach that one.
inline const FixedText kNoMemory{"メモリ不足です。"};
inline const FixedText kAboutText{"Ｐｅｌｎｏｒ 【ＲＳ２３２Ｃ汎用シュミレータ】\nVersion %s"};

// Window titles and captions.
inline const FixedText kSeqTitle{"シーケンス-[%s]"};
// Has the form of kSeqTitle with "新規作成" where the file name goes, and takes no argument.
inline const FixedText kSeqTitleNew{"シーケンス-[新規作成]"};
inline const FixedText kSeqPrefix{"シーケンス"};
inline const FixedText kSendTitle{"送信データ"};
inline const FixedText kRecvTitle{"受信データ"};
inline const FixedText kLogTitle{"ログデータ"};
inline const FixedText kNewFileName{"Pelnor"};

// File dialogs (filters as stored: description | pattern | ... ||).
inline const FixedText kSeqFilter{"ｼｰｹﾝｽ ﾌｧｲﾙ(*.seq)"};
// This filter and kSeqFilter have the form Qt's file dialogs take: a description with the pattern
// in parentheses.
inline const FixedText kAllFilesFilter{"すべてのファイル (*.*)"};
// This filter and the next two keep the bar-separated form: description, pattern, description,
// pattern, then || as the end. The spaces around the bars belong to the text, so a pattern cut out
// at the bars is " *.snd " until it is trimmed. Qt's own filters separate entries with ;; instead.
inline const FixedText kSendFilter{" 送信データ (*.snd) | *.snd | 全ﾌｧｲﾙ (*.*) | *.* ||"};
inline const FixedText kRecvFilter{" 受信データ (*.rcv) | *.rcv | 全ﾌｧｲﾙ (*.*) | *.* ||"};
inline const FixedText kLogFilter{" ログデータ (*.log) | *.log | 全ﾌｧｲﾙ (*.*) | *.* ||"};

// What the file and font dialogs take from outside Qt's Japanese catalogue:
// the file type column, its dates, and the style names fonts carry.
inline const FixedText kFolderType{"フォルダ"};
inline const FixedText kFileType{"%s ファイル"};
inline const FixedText kPlainFileType{"ファイル"};
// A Qt date format, in which case matters: MM is the month, mm the minutes, and HH the hour on the
// 24-hour clock. Five past two in the afternoon shows as 14:05.
inline const FixedText kFileDateFormat{"yyyy/MM/dd HH:mm"};
// One English style word and its Japanese form. szEnglish is a plain pointer that the struct does
// not own; the table below points it at string literals, which live as long as the program.
struct StyleWord {
    const char* szEnglish;
    FixedText japanese;
};
// Several English words share one Japanese word (Regular, Normal, Book and Roman all give 標準), so
// the table cannot be read backwards. Compare whole words: "Bold" comes before "ExtraBold", and a
// first match by substring would turn ExtraBold into 太字 instead of 極太.
inline const StyleWord kFontStyleWords[] = {
    {"Regular", FixedText{"標準"}},    {"Normal", FixedText{"標準"}},
    {"Book", FixedText{"標準"}},       {"Roman", FixedText{"標準"}},
    {"Bold", FixedText{"太字"}},       {"Italic", FixedText{"斜体"}},
    {"Oblique", FixedText{"斜体"}},    {"Thin", FixedText{"極細"}},
    {"ExtraLight", FixedText{"極細"}}, {"UltraLight", FixedText{"極細"}},
    {"Light", FixedText{"細字"}},      {"DemiLight", FixedText{"細字"}},
    {"Medium", FixedText{"中太"}},     {"SemiBold", FixedText{"中太"}},
    {"DemiBold", FixedText{"中太"}},   {"ExtraBold", FixedText{"極太"}},
    {"UltraBold", FixedText{"極太"}},  {"Black", FixedText{"極太"}},
    {"Heavy", FixedText{"極太"}},
};

// Close prompts and file errors.
inline const FixedText kSaveSeqPrompt{"シーケンスへの変更を保存しますか？"};
inline const FixedText kSaveSendPrompt{"送信データへの変更を保存しますか？"};
inline const FixedText kSaveRecvPrompt{"受信データへの変更を保存しますか？"};
inline const FixedText kSaveLogPrompt{"ログデータへの変更を保存しますか？"};
// Placeholder: the names of the windows, which may run over several lines. The format already has
// a line break on both sides, so a list that ends in one leaves a blank line.
inline const FixedText kSaveSeveralPrompt{
    "次のウィンドウの変更は保存されていません。\n%s\n保存しますか？"};
inline const FixedText kSaveAll{"すべて保存(&S)"};
inline const FixedText kSaveNone{"保存しない(&N)"};
inline const FixedText kCancelChoice{"キャンセル"};
inline const FixedText kCloseWhileRunning{"シーケンスを実行中です。実行を停止して終了しますか？"};
inline const FixedText kStopAndClose{"停止して終了(&S)"};
inline const FixedText kDataSaveError{"ファイルへの保存でエラーが発生しました。"};
// Placeholders: the file, then the reason on a line of its own.
inline const FixedText kSeqOpenError{"ファイル %s を開けません。\n%s"};
// The reason of kSeqOpenError for a FIFO or a device, which is not read at all.
inline const FixedText kNotRegularFile{"通常のファイルではありません（FIFO やデバイス）。"};
inline const FixedText kSeqSaveError{"ファイル %s に保存できません。\n%s"};
// The profile was not read: the program starts with the defaults.
inline const FixedText kProfileNotRead{
    "設定ファイル %s "
    "を読み込めません（%s）。\n既定の設定で起動します。設定の変更はこのファイルに保存されません。"};
// This text and the next two are reasons for the second placeholder of kProfileNotRead, which sets
// them in parentheses within a sentence; that is why they carry no full stop.
inline const FixedText kProfileUnreadable{"読み取りエラー"};
inline const FixedText kProfileNotRegular{"通常のファイルではありません"};
// The limit is written out in the text, so it must be changed together with the limit that is
// applied.
inline const FixedText kProfileTooLarge{"4 MB を超えています"};
// Placeholders: the file, the line number. The second sentence is a promise to the user: a line
// that is not edited must be written back with the bytes that were read, not with converted text.
inline const FixedText kSeqBadBytes{
    "ファイル %s の %d 行目にシフトJISとして読めないバイトがあります。\n"
    "その行は、編集しない限り読み込んだバイトのまま保存されます。"};
// Placeholder: the line number. The two buttons below are the ways out: save as UTF-8, which keeps
// the character, or go back and edit the text.
inline const FixedText kSeqLossySave{
    "%d 行目にシフトJISで表せない文字があります。\n"
    "シフトJISのままでは保存できません。UTF-8 で保存すると、その文字も保存されます。"};
inline const FixedText kSaveAsUtf8{"UTF-8 で保存(&U)"};
inline const FixedText kBackToText{"編集に戻る(&B)"};

// Tool bar and status bar.
inline const FixedText kUserButtonText{"UB%d"};
// Starts with a space because it follows another text: button 3 gives " (SHIFT+F3)". This is the
// key of the standard layout; the layout of kItemKeyIde uses Ctrl+Shift instead.
inline const FixedText kUserButtonKey{" (SHIFT+F%d)"};
// Placeholders: the command, its key. "実行" and "F5" give the same text as kRunTip, so a tip can be
// built for another key layout.
inline const FixedText kToolKey{"%s (%s)"};
inline const FixedText kStopPausedPrompt{"一時停止中の実行を終了しますか？"};
inline const FixedText kStopRun{"停止する(&S)"};
inline const FixedText kKeepPaused{"一時停止のまま(&K)"};
inline const FixedText kLabelJump{" ラベルにジャンプ"};
inline const FixedText kRunText{"実行"};
inline const FixedText kStopText{"停止"};
inline const FixedText kRunPrompt{"シーケンスファイルをコンパイルし実行します。"};
inline const FixedText kRunTip{"実行 (F5)"};
inline const FixedText kStopPrompt{"シーケンスファイルの実行を停止します。"};
// F10 stops only in the standard layout; under kItemKeyIde the same key steps over and Shift+F5
// stops.
inline const FixedText kStopTip{"停止 (F10)"};
// The line is a long (%ld) and the count of lines an int (%d). On 64-bit Linux the two differ in
// size, so the argument types must match the format exactly. kPausedStatus takes the same
// arguments.
inline const FixedText kRunningStatus{"【実行中】%ld 行目 (%d行)"};
inline const FixedText kPausedStatus{"【一時停止中】%ld 行目 (%d行)"};
// All four placeholders are longs: the line, the number of lines, the column, the bytes.
inline const FixedText kCaretStatus{"%ld/%ld 行､%ld 列､%ld バイト"};
inline const FixedText kClockPaneText{"Date"};
// The limit of 55000 is part of the text and counts bytes, not characters; a Japanese character
// takes two bytes in CP932 unless it is half-width katakana. Change the number together with the
// limit that the editor applies.
inline const FixedText kSeqTextFull{
    "シーケンスは 55000 バイトまでです。これ以上入力できません (削除してから入力して下さい)。"};

// Menus.
inline const FixedText kMenuFile{"ﾌｧｲﾙ(&F)"};
// The menus use the letters F, E, W, O and H, and dbgmsg::kMenuDebug uses D. A repeated letter
// would make Alt with that letter ambiguous.
inline const FixedText kMenuEdit{"編集(&E)"};
inline const FixedText kMenuWindow{"ｳｨﾝﾄﾞｳ(&W)"};
inline const FixedText kMenuOptions{"ｵﾌﾟｼｮﾝ(&O)"};
inline const FixedText kMenuHelp{"ﾍﾙﾌﾟ(&H)"};
// Differs from kItemNew only by the missing dots. The print-setup and version items also come in
// two forms that are nearly alike, so a change of wording has to be made in both.
inline const FixedText kItemNewIdle{"新規作成(&N)\tCtrl+N"};
inline const FixedText kItemNew{"新規作成(&N)...\tCtrl+N"};
inline const FixedText kItemOpen{"開く(&O)...\tCtrl+O"};
inline const FixedText kItemSave{"上書き保存(&S)\tCtrl+S"};
inline const FixedText kItemSaveAs{"名前を付けて保存(&A)..."};
inline const FixedText kItemPrint{"印刷(&P)...\tCtrl+P"};
inline const FixedText kItemPrintSetupIdle{"ﾌﾟﾘﾝﾀの設定(&R)..."};
inline const FixedText kItemPrintSetup{"ﾌﾟﾘﾝﾀの設定(&R)...\tCtrl+R"};
inline const FixedText kItemRecent{"最新のﾌｧｲﾙ"};
inline const FixedText kItemExit{"Ｐｅｌｎｏｒの終了(&X)"};
inline const FixedText kItemUndo{"元に戻す(&U)\tCtrl+Z"};
inline const FixedText kItemRedo{"やり直し(&R)\tCtrl+Shift+Z"};
inline const FixedText kItemCut{"切り取り(&T)\tCtrl+X"};
inline const FixedText kItemCopy{"ｺﾋﾟｰ(&C)\tCtrl+C"};
inline const FixedText kItemPaste{"貼り付け(&P)\tCtrl+V"};
inline const FixedText kItemSelectAll{"すべて選択(&L)"};
inline const FixedText kItemFind{"検索(&F)\tCtrl+F"};
inline const FixedText kItemFindNext{"次を検索(&N)\tF3"};
inline const FixedText kItemReplace{"置換(&E)\tCtrl+H"};
inline const FixedText kItemCommInfo{"通 信 情 報"};
inline const FixedText kItemCascade{"重ねて表示(&C)"};
inline const FixedText kItemTile{"並べて表示(&T)"};
inline const FixedText kItemArrange{"ｱｲｺﾝの整列(&A)"};
inline const FixedText kItemSysEnv{"環境設定(&S)"};
inline const FixedText kItemSeqFont{"ｼｰｹﾝｽ画面ﾌｫﾝﾄ 変更(&Q)"};
inline const FixedText kItemSendFont{"送   信 画面ﾌｫﾝﾄ 変更(&T)"};
inline const FixedText kItemRecvFont{"受   信 画面ﾌｫﾝﾄ 変更(&R)"};
inline const FixedText kItemLogFont{"ロ   グ  画面ﾌｫﾝﾄ 変更(&L)"};
inline const FixedText kItemKeyScheme{"キー配置(&K)"};
inline const FixedText kItemKeyClassic{"標準 (F10 で停止、Shift+F1～F9 でユーザーボタン)"};
// The keys depend on one another. F10 goes to step over, so stop moves to Shift+F5; that key was
// user button 5 in the standard layout, so the user buttons move to Ctrl+Shift+F1 to F9.
inline const FixedText kItemKeyIde{
    "開発環境風 (F10 でステップ オーバー、Shift+F5 で停止、Ctrl+Shift+F1～F9 でユーザーボタン)"};
inline const FixedText kItemPortMap{"通信ポートの割り当て(&P)..."};
inline const FixedText kItemRecordRuns{"実行を記録(&J)..."};
// Waiting for a port whose device went away: the menu item and its dialog.
inline const FixedText kItemReconnect{"切断時の再接続(&R)..."};
inline const FixedText kReconnectTitle{"切断時の再接続"};
// Zero is a valid answer and means no waiting: the run stops with an error at once. The &S inside
// the sentence is the access letter of the prompt.
inline const FixedText kReconnectPrompt{
    "通信ポートの装置が消えたとき (USB 変換器を抜いたときなど)、\n"
    "戻るのを待つ秒数 (&S) (0: 待たずにエラーで止める):"};

// Recording each run to a session journal. Placeholders: the file, the reason.
inline const FixedText kRecordFolderPrompt{"記録ファイルを置くフォルダ"};
// Used before the run: without its journal the run does not start. kJournalWriteFailed covers a
// failure during the run, which stops it and leaves the journal written up to that point.
inline const FixedText kJournalCannotCreate{"記録ファイル %s を作れません。\n%s\n実行しません。"};
inline const FixedText kJournalWriteFailed{
    "記録ファイル %s に書けなくなったため、実行を止めました。\n%s\n記録はそこまでです。"};
inline const FixedText kItemHelpContents{"目次(&H)"};
inline const FixedText kItemAboutIdle{"ﾊﾞｰｼﾞｮﾝ情報(Pelnor)(&A)..."};
inline const FixedText kItemAbout{"ﾊﾞｰｼﾞｮﾝ情報(Pelnor) (&A)..."};
inline const FixedText kSeqFontPrompt{"ｼｰｹﾝｽ画面のフォントを変更します。"};
inline const FixedText kSendFontPrompt{"送信画面のフォントを変更します。"};
inline const FixedText kRecvFontPrompt{"受信画面のフォントを変更します。"};
inline const FixedText kLogFontPrompt{"ログ画面のフォントを変更します。"};
// Holds hiragana, katakana, kanji, half-width katakana, digits and Latin letters, so a font that
// lacks one of these or spaces it badly shows it in the sample.
inline const FixedText kFontSample{"あア亜ｱ 送信 0x02(STX) AaBb"};

// Context menus of the views.
inline const FixedText kCtxUndo{"元に戻す(&U)"};
// The context menus repeat the edit menu's wording without the tab and key, so these texts are
// separate from the kItem ones and must be kept in step by hand.
inline const FixedText kCtxRedo{"やり直し(&R)"};
inline const FixedText kCtxCut{"切り取り(&T)"};
inline const FixedText kCtxCopy{"ｺﾋﾟｰ(&C)"};
inline const FixedText kCtxPaste{"貼り付け(&P)"};
inline const FixedText kCtxSelectAll{"すべて選択(&L)"};
inline const FixedText kCtxFind{"検索(&F)..."};
inline const FixedText kCtxReplace{"置換(&E)"};
inline const FixedText kCtxClear{"クリア(&D)"};

// Find and replace.
inline const FixedText kFindCaption{"検索"};
inline const FixedText kReplaceCaption{"置換"};
// The access letters of the find and replace texts (N, P, C, F, R, A, U, D) are all different; the
// close button has none.
inline const FixedText kFindWhat{"検索する文字列(&N):"};
inline const FixedText kReplaceWith{"置換後の文字列(&P):"};
inline const FixedText kMatchCase{"大文字と小文字を区別する(&C)"};
inline const FixedText kFindNextButton{"次を検索(&F)"};
inline const FixedText kReplaceButton{"置換して次に(&R)"};
inline const FixedText kReplaceAllButton{"すべて置換(&A)"};
inline const FixedText kCloseButton{"閉じる"};
inline const FixedText kDirection{"検索する方向"};
inline const FixedText kDirectionUp{"上へ(&U)"};
inline const FixedText kDirectionDown{"下へ(&D)"};
// The searched text goes in as the argument, never as part of the format, so a % in it is shown as
// it is.
inline const FixedText kNotFound{"\"%s\" が見つかりません。"};

// Port map.
inline const FixedText kPortMapCaption{"通信ポートの割り当て"};
// Lists the forms a device entry can take. Apart from loop, the special forms begin with a prefix
// and a colon; the serial number of a usb: entry is optional and tells apart two adapters with the
// same vendor and product. A new form of device needs a line here, as this is where the user
// learns of it.
inline const FixedText kPortMapHint{
    "各ポートに対応するデバイス (loop は内蔵ループバック、\n"
    "差し込む場所によらない USB 変換器は usb:ベンダー:プロダクト[:シリアル番号]、\n"
    "ネットワーク越しのポートは tcp://ホスト:ポート または rfc2217://ホスト:ポート、\n"
    "試験するプログラムの相手になる疑似端末は pty:パス、記録の再生は replay:記録ファイル)"};
inline const FixedText kPortMapLabel{"COM%d:"};

// Communication-information window: placeholders before the first open.
inline const FixedText kInfoCaption{"　通信情報"};
// The dashes hold the place of the value: six here for the %6.d of kInfoBaud, and eight in the
// buffer sizes for their %8.ld.
inline const FixedText kInfoBaud0{"通信速度：------ Bps"};
inline const FixedText kInfoCts0{"CTS制御：－－"};
inline const FixedText kInfoDsr0{"DSR制御：－－"};
inline const FixedText kInfoDtr0{"DTR制御：－－－－－－－"};
inline const FixedText kInfoDsrSense0{"DSR監視：－－"};
inline const FixedText kInfoRts0{"RTS制御：－－－－－－－"};
inline const FixedText kInfoInQueue0{"受信ﾊﾞｯﾌｧｻｲｽﾞ：-------- Byte"};
inline const FixedText kInfoOutQueue0{"送信ﾊﾞｯﾌｧｻｲｽﾞ：-------- Byte"};
inline const FixedText kInfoOutX0{"X送信制御：－－"};
inline const FixedText kInfoInX0{"X受信制御：－－"};
inline const FixedText kInfoByteSize0{"ﾃﾞｰﾀﾋﾞｯﾄ数：- Byte"};
inline const FixedText kInfoParity0{"ﾊﾟﾘﾃｨ：－－－"};
inline const FixedText kInfoStopBits0{"ｽﾄｯﾌﾟﾋﾞｯﾄ：--- Bit"};
inline const FixedText kInfoXon0{"XON 文字：----"};
inline const FixedText kInfoXoff0{"XOFF文字：----"};
inline const FixedText kLampCts{"CTS"};
inline const FixedText kLampDsr{"DSR"};
inline const FixedText kLampRing{"RING"};
inline const FixedText kLampRlsd{"RLSD"};
// Communication-information window: texts of an open port.
inline const FixedText kInfoBaud{"通信速度:%6.d bps"};
inline const FixedText kInfoCtsOn{"CTS制御:あり"};
inline const FixedText kInfoCtsOff{"CTS制御:なし"};
inline const FixedText kInfoDsrOn{"DSR制御:あり"};
inline const FixedText kInfoDsrOff{"DSR制御:なし"};
// The position is the control value, in the order of Win32's DTR_CONTROL constants: 0 off, 1 on, 2
// handshake. Value 3 has no meaning for DTR, and its entry keeps any two-bit value within the
// array.
inline const FixedText kInfoDtr[4]{FixedText{"DTR制御:ＯＦＦ"}, FixedText{"DTR制御:ＯＮ"},
                                   FixedText{"DTR制御:ハンドシェイク"},
                                   FixedText{"DTR制御:？？？"}};
inline const FixedText kInfoDsrSenseOn{"DSR監視:監視"};
inline const FixedText kInfoDsrSenseOff{"DSR監視:無視"};
inline const FixedText kInfoOutXOn{"X送信制御:あり"};
inline const FixedText kInfoOutXOff{"X送信制御:なし"};
inline const FixedText kInfoInXOn{"X受信制御:あり"};
inline const FixedText kInfoInXOff{"X受信制御:なし"};
// Same order as kInfoDtr, but here 3 is a real setting, toggle, so the two arrays cannot be
// shared.
inline const FixedText kInfoRts[4]{FixedText{"RTS制御:ＯＦＦ"}, FixedText{"RTS制御:ＯＮ"},
                                   FixedText{"RTS制御:ハンドシェイク"},
                                   FixedText{"RTS制御:トグル"}};
inline const FixedText kInfoByteSize{"ﾃﾞｰﾀﾋﾞｯﾄ数:%d Byte"};
// The position is the parity value: 0 none, 1 odd, 2 even, 3 mark. Space parity is 4 in the Win32
// numbering and lies past the end, so the value must be checked first and kInfoParityOther used
// for the rest.
inline const FixedText kInfoParity[4]{FixedText{"ﾊﾟﾘﾃｨ:なし"}, FixedText{"ﾊﾟﾘﾃｨ:奇数"},
                                      FixedText{"ﾊﾟﾘﾃｨ:偶数"}, FixedText{"ﾊﾟﾘﾃｨ:マーク"}};
inline const FixedText kInfoParityOther{"ﾊﾟﾘﾃｨ:？？？"};
// The position is a code, not the number of stop bits: 0 is 1 bit, 1 is 1.5 bits and 2 is 2 bits.
// Values above 2 need kInfoStopBitsOther.
inline const FixedText kInfoStopBits[3]{
    FixedText{"ｽﾄｯﾌﾟﾋﾞｯﾄ:1 Bit"}, FixedText{"ｽﾄｯﾌﾟﾋﾞｯﾄ:1.5 Bit"}, FixedText{"ｽﾄｯﾌﾟﾋﾞｯﾄ:2 Bit"}};
inline const FixedText kInfoStopBitsOther{"ｽﾄｯﾌﾟﾋﾞｯﾄ:？？？"};
// The character must be passed as an unsigned value: 0x11 shows as 0x11, but a negative char such
// as 0x91 would be widened and show as 0xFFFFFF91.
inline const FixedText kInfoXon{"XON 文字:0x%02X"};
inline const FixedText kInfoXoff{"XOFF文字:0x%02X"};
// Takes a long, right-aligned in eight columns: 4096 gets four spaces before it. The dot without
// digits means precision zero, so a size of 0 prints as eight spaces with no digit.
inline const FixedText kInfoInQueue{"受信ﾊﾞｯﾌｧｻｲｽﾞ:%8.ld Byte"};
inline const FixedText kInfoOutQueue{"送信ﾊﾞｯﾌｧｻｲｽﾞ:%8.ld Byte"};

}  // namespace pelnor::ui
