/*
 * Turns the last message into UTF-8 and builds the texts it is compared with. n is printed
 * unchanged, so pass the number shown, not a zero-based line index.
 */
#include "SeqTestText.h"

#include "text/Cp932.h"

namespace pelnor::test {

std::string CompiledText::Message() const {
    return cp932::ToUtf8(text.LastMessage());
}

std::string SyntaxError(int n) {
    return "文法エラーです。\n【" + std::to_string(n) + ":行目】";
}
std::string UndefinedLabel(int n) {
    return "ラベルが定義されていません。\n【" + std::to_string(n) + ":行目】";
}
std::string EqualTargets(int n) {
    return "ジャンプ先が同一です。\n【" + std::to_string(n) + ":行目】";
}
std::string Unrecognized(int n) {
    return "解析不可能です。\n【" + std::to_string(n) + ":行目】";
}

}  // namespace pelnor::test
