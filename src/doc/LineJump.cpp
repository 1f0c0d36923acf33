#include "doc/LineJump.h"

namespace pelnor {

bool ParseEntryLine(std::string_view, EntryHead&) {
    return false;
}
int FindEntry(QPlainTextEdit*, int, int, int, int) {
    return -1;
}
void OnCrossJump(const CrossJumpContext&) {}
void SelectSeqLine(QPlainTextEdit*, int) {}

}  // namespace pelnor
