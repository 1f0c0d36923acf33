// The dispatch rows against the statement table: a statement without a handler
// would stop every run that reaches it with a program error.
#include <gtest/gtest.h>

#include <algorithm>

#include "exec/SeqEngine.h"
#include "seq/Opcodes.h"
#include "seq/StatementTable.h"

namespace pelnor {
namespace {

using Range = CSeqEngine::OpcodeRange;

// Both ends belong to the range, so a row with nFirst equal to nLast covers exactly one opcode.
bool Covers(const Range& r, int nOp) {
    return nOp >= r.nFirst && nOp <= r.nLast;
}

TEST(DispatchTest, EveryStatementHasExactlyOneRowAndEveryRowOnlyStatements) {
    const std::vector<Range> rows = CSeqEngine::DispatchRanges();
    for (const StatementInfo& s : Statements()) {
        // The rows are counted instead of searched for a first match, so a statement claimed by
        // two rows shows up as 2 and one without a handler as 0.
        const auto nRows = std::count_if(rows.begin(), rows.end(),
                                         [&](const Range& r) { return Covers(r, s.opcode); });
        EXPECT_EQ(nRows, op::IsSteppedOver(s.opcode) ? 0 : 1) << s.keyword;
    }
    for (const Range& r : rows) {
        // A reversed row would cover nothing and the loop below would not run once for it, so the
        // order of its ends needs a check of its own.
        EXPECT_LE(r.nFirst, r.nLast);
        for (int nOp = r.nFirst; nOp <= r.nLast; ++nOp)
            EXPECT_NE(FindStatement(nOp), nullptr)
                << "row " << r.nFirst << ".." << r.nLast << ": " << nOp;
    }
}

TEST(DispatchTest, NoTwoRowsOverlap) {
    const std::vector<Range> rows = CSeqEngine::DispatchRanges();
    // Each pair is compared once. Because the ends are inclusive, one row must end strictly before
    // the other begins: 10..12 and 12..14 would fail, 10..12 and 13..14 pass.
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_TRUE(rows[i].nLast < rows[j].nFirst || rows[j].nLast < rows[i].nFirst)
                << rows[i].nFirst << ".." << rows[i].nLast << " and " << rows[j].nFirst << ".."
                << rows[j].nLast;
}

}  // namespace
}  // namespace pelnor
