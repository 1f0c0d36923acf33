// Keyword help (F1): the help topic of the statement on the line that holds
// the selection, or the contents when nothing is selected or nothing matches.
#pragma once

#include <string_view>

class QPlainTextEdit;

namespace pelnor {

// The help context of a line (CP932 bytes): blanks trimmed, the first keyword
// of the keyword table the line begins with. -1 means the contents page.
int FindHelpContext(std::string_view lineCp932);

// The whole F1 command on the focused view: no selection opens the contents;
// otherwise the line of the selection's end decides.
void OnKeywordHelp(QPlainTextEdit* focusView);

}  // namespace pelnor
