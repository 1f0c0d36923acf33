// The help pages shipped with the program: a topic for every statement with
// its syntax, every example a sequence that compiles, every link a page.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

#include "doc/HelpWindow.h"
#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"
#include "seq/StatementTable.h"
#include "text/Cp932.h"

using namespace pelnor;

namespace {

// A page that cannot be opened reads as a null string, so a missing page makes the contains()
// checks of the callers fail instead of stopping here.
QString PageText(const QString& name) {
    QFile file(QStringLiteral(":/help/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// entryList gives bare file names without the directory, so they compare directly with the target
// of a link such as 12000.html.
QStringList PageNames() {
    ShowHelpContents();  // makes sure the pages are registered
    return QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")});
}

// The text of every <pre class="example"> block of a page.
QStringList Examples(const QString& page) {
    // The lazy match ends at the first closing tag, so two examples on one page stay two. The dot
    // has to match line breaks too, or an example of several lines would not be found.
    static const QRegularExpression block(QStringLiteral("<pre class=\"example\">(.*?)</pre>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList examples;
    // The captured text is still HTML. Wrapping it in a pre element again decodes its entities yet
    // keeps the line breaks, which would otherwise fold into spaces and join the statements on one
    // line.
    for (auto it = block.globalMatch(page); it.hasNext();)
        examples << QTextDocumentFragment::fromHtml(
                        QStringLiteral("<pre>") + it.next().captured(1) + QStringLiteral("</pre>"))
                        .toPlainText();
    return examples;
}

// Compiles a sequence as Run does; empty on success, else the message shown.
QString CompileError(const QString& sequence) {
    FileSequence text;
    text.LoadBytes(cp932::FromUtf8(sequence.toStdString()));
    CSeqProgram program;
    CSeqCompiler compiler(program, text, text);
    // The steps stop at the first that fails, so the message read below is the one that step left
    // in the text object.
    if (compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr))
        return {};
    return QString::fromStdString(cp932::ToUtf8(text.LastMessage()));
}

}  // namespace

class HelpPagesTest : public QObject {
    Q_OBJECT
  private slots:
    void everyStatementHasItsTopicWithItsSyntax();
    void everyExampleCompiles_data();
    void everyExampleCompiles();
    void compileCheckCatchesABrokenExample();
    void everyLinkReachesAPage();
    void contentsListsEveryStatementTopic();
};

void HelpPagesTest::everyStatementHasItsTopicWithItsSyntax() {
    for (const StatementInfo& statement : Statements()) {
        const QString keyword = QString::fromStdString(std::string(statement.keyword));
        QVERIFY2(HelpTopicExists(statement.HelpContext()), qPrintable(keyword));
        const QString page = PageText(QStringLiteral("%1.html").arg(statement.HelpContext()));
        // The pages escape angle brackets and ampersands but write quotes as they are, so the
        // quotes are put back after escaping: X("a") becomes X(&quot;a&quot;) and then X("a")
        // again.
        const QString syntax = QString::fromStdString(std::string(statement.syntax))
                                   .toHtmlEscaped()
                                   .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        QVERIFY2(page.contains(QStringLiteral("<pre class=\"syntax\">") + syntax + "</pre>"),
                 qPrintable(keyword + QStringLiteral(": syntax ") + syntax));
    }
}

void HelpPagesTest::everyExampleCompiles_data() {
    QTest::addColumn<QString>("example");
    for (const QString& name : PageNames()) {
        // Counts anew for each page, so a failing row names its place, such as "12000.html #2" for
        // the second example of that page.
        int n = 0;
        for (const QString& example : Examples(PageText(name)))
            QTest::newRow(qPrintable(QStringLiteral("%1 #%2").arg(name).arg(++n))) << example;
    }
}

void HelpPagesTest::everyExampleCompiles() {
    QFETCH(QString, example);
    // An empty block is refused here, whatever the compiler would say of it.
    QVERIFY(!example.trimmed().isEmpty());
    const QString error = CompileError(example);
    QVERIFY2(error.isEmpty(), qPrintable(error + QStringLiteral("\n") + example));
}

void HelpPagesTest::compileCheckCatchesABrokenExample() {
    // The check above is only worth something if a wrong example fails it.
    QVERIFY(!CompileError(QStringLiteral("IF_CTS(\"\", \"\")\nEND")).isEmpty());
    QVERIFY(!CompileError(QStringLiteral("GOTO(\"NOWHERE\")")).isEmpty());
    // The counterpart of the two above: a CompileError that reported every sequence as broken
    // would fail here.
    QVERIFY(CompileError(QStringLiteral("SEND_STX\nEND")).isEmpty());
}

void HelpPagesTest::everyLinkReachesAPage() {
    // The first group stops at a hash, so 12000.html#top is looked up as 12000.html. A link of
    // only a fragment gives an empty target, which is no page name and fails; links within a page
    // must therefore name the page.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(#[^\"]*)?\""));
    const QStringList names = PageNames();
    // With an empty or short list the loop below would have little to check and could pass for
    // nothing.
    QVERIFY(names.size() > 150);
    for (const QString& name : names) {
        for (auto it = href.globalMatch(PageText(name)); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(names.contains(target), qPrintable(name + QStringLiteral(" -> ") + target));
        }
    }
}

void HelpPagesTest::contentsListsEveryStatementTopic() {
    const QString contents = PageText(QStringLiteral("index.html"));
    for (const StatementInfo& statement : Statements())
        QVERIFY2(contents.contains(QStringLiteral("href=\"%1.html\"").arg(statement.HelpContext())),
                 std::string(statement.keyword).c_str());
    // These pages are asked for by number and not taken from Statements(), so this list has to be
    // kept in step by hand.
    for (int family : {12000, 14000, 16000, 17000, 18000, 19000})
        QVERIFY(contents.contains(QStringLiteral("href=\"%1.html\"").arg(family)));
}

// The moc file included below holds the meta-object code of the test class; a Q_OBJECT class
// defined in a .cpp file does not link without it.
QTEST_MAIN(HelpPagesTest)
#include "HelpPagesTest.moc"
