// Messages of the language server (pelnor --lsp) that the compiler does not give.
#pragma once

#include "text/Cp932.h"

namespace pelnor {

// A file opened in an editor whose text is not what Pelnor reads from the
// file: the editor decoded it in another encoding. %s: the encoding Pelnor
// reads the file in.
inline const FixedText kMsgEditorEncodingDiffers{
    "エディタの文字がファイルの読み方と違います。\nPelnor はこのファイルを %s として読みます。"
    "\nエディタの文字コードを %s にして下さい。"};
inline const FixedText kMsgEncodingCp932{"CP932 (シフトJIS)"};
inline const FixedText kMsgEncodingUtf8{"UTF-8"};

}  // namespace pelnor
