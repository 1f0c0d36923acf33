/*
 * Leads from the selection in a view to a help page: the line at its end is converted to CP932,
 * matched against the statement keywords, and a negative context opens the contents.
 */
#include "doc/KeywordHelp.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <string>

#include "doc/HelpWindow.h"
#include "seq/ArgSyntax.h"
#include "seq/StatementTable.h"
#include "text/Cp932.h"

namespace pelnor {

namespace {
constexpr size_t kMaxHelpLine = 512;  // bytes of the line looked at
}  // namespace

int FindHelpContext(std::string_view lineCp932) {
    // The cut comes before the trim, so leading blanks count towards the 512 bytes.
    std::string line(lineCp932.substr(0, std::min(lineCp932.size(), kMaxHelpLine)));
    TrimBlank(line);
    return HelpContextOfLine(line);
}

void OnKeywordHelp(QPlainTextEdit* focusView) {
    if (!focusView || !focusView->textCursor().hasSelection()) {
        ShowHelpContents();
        return;
    }
    const QTextBlock block =
        focusView->document()->findBlock(focusView->textCursor().selectionEnd());
    const int nContext = FindHelpContext(cp932::FromUtf8(block.text().toStdString()));
    if (nContext < 0)
        ShowHelpContents();
    else
        ShowHelpTopic(nContext);
}

}  // namespace pelnor
