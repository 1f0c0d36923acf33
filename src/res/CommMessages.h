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

}  // namespace pelnor
