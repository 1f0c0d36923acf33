#include "doc/KeywordHelp.h"

namespace pelnor {

int FindHelpContext(std::string_view) {
    return -1;
}
void OnKeywordHelp(QPlainTextEdit*) {}

}  // namespace pelnor
