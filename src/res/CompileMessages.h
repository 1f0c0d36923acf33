// Every message of the sequence compiler and of `pelnor --check`.
#pragma once

#include "text/Cp932.h"

namespace pelnor {

// Line pass.
inline const FixedText kMsgTooManyLines{"行数が処理範囲を超えています。\n行数を減らして下さい。"};
inline const FixedText kMsgLineTooLong{
    "１行の文字数が処理範囲を超えています。\n文字数を減らして下さい。\n【%d:行目】"};

// Label pass.
inline const FixedText kMsgTooManyLabels{
    "ラベル数が処理範囲を超えています。\nラベル数を減らして下さい。"};
inline const FixedText kMsgLabelTooLong{
    "ラベル名が長すぎます。\nラベル名を変更して下さい。\n【%d:行目】"};
inline const FixedText kMsgDuplicateLabel{
    "ラベル名[%s]が重複しています。\nラベル名を変更して下さい。\n【%dと%d:行目】"};

// Code pass and family parsers.
inline const FixedText kMsgNoCp932Form{
    "シフトJIS(CP932)で表せない文字があります。\n文字を置き換えて下さい。\n【%d:行目】"};
inline const FixedText kMsgUnrecognized{"解析不可能です。\n【%d:行目】"};
inline const FixedText kMsgSyntaxError{"文法エラーです。\n【%d:行目】"};
inline const FixedText kMsgUndefinedLabel{"ラベルが定義されていません。\n【%d:行目】"};
inline const FixedText kMsgEqualTargets{"ジャンプ先が同一です。\n【%d:行目】"};

// The compile-progress window's line.
inline const FixedText kMsgProgressLine{"%d 行目  %s"};

// pelnor --check.
inline const FixedText kMsgCheckUsage{"Usage: pelnor --check [--dump] FILE\n"};
inline const FixedText kMsgCheckCannotRead{"pelnor: cannot read %s: %s\n"};

}  // namespace pelnor
