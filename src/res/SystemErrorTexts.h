// Japanese texts of the system errors (errno values) a user meets most when
// opening and saving files; the system's own texts are English.
#pragma once

#include <cerrno>

#include "text/Cp932.h"

namespace pelnor {

struct SystemErrorText {
    int error;
    FixedText text;
};

inline const SystemErrorText kSystemErrorTexts[] = {
    {ENOENT, FixedText("ファイルまたはディレクトリがありません。")},
    {EACCES, FixedText("アクセスが拒否されました (権限がありません)。")},
    {EPERM, FixedText("この操作は許可されていません。")},
    {EISDIR, FixedText("ディレクトリです。")},
    {ENOTDIR, FixedText("パスの途中がディレクトリではありません。")},
    {EEXIST, FixedText("ファイルがすでにあります。")},
    {ENOSPC, FixedText("ディスクの空き容量が足りません。")},
    {EDQUOT, FixedText("ディスク使用量の制限を超えました。")},
    {EROFS, FixedText("読み取り専用のファイルシステムです。")},
    {EFBIG, FixedText("ファイルが大きすぎます。")},
    {ENAMETOOLONG, FixedText("ファイル名が長すぎます。")},
    {ELOOP, FixedText("シンボリックリンクが多すぎます (循環しています)。")},
    {EMFILE, FixedText("開いているファイルが多すぎます。")},
    {ENFILE, FixedText("システム全体で開いているファイルが多すぎます。")},
    {EIO, FixedText("入出力エラーです。")},
    {EBUSY, FixedText("装置またはリソースが使用中です。")},
    {ETXTBSY, FixedText("実行中のプログラムのファイルです。")},
    {ENODEV, FixedText("装置がありません。")},
    {ENXIO, FixedText("装置またはアドレスがありません。")},
    {ENOMEM, FixedText("メモリ不足です。")},
    {EINVAL, FixedText("引数が正しくありません。")},
    {EXDEV, FixedText("別のファイルシステムへは移動できません。")},
};

// The Japanese text of an errno value, or nullptr when it has none.
inline const FixedText* FindSystemErrorText(int error) {
    for (const SystemErrorText& entry : kSystemErrorTexts)
        if (entry.error == error) return &entry.text;
    return nullptr;
}

}  // namespace pelnor
