// Keyword help (F1): the topic found for a line, and the whole command on a view.
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "doc/HelpWindow.h"
#include "doc/KeywordHelp.h"
#include "seq/StatementTable.h"
#include "text/Cp932.h"

using namespace pelnor;

// Three levels are tested: FindHelpContext on single lines, OnKeywordHelp on a view with a
// selection, and the whole keyword table against both the finder and the help window. A context of
// -1 means that no topic was found.
class KeywordHelpTest : public QObject {
    Q_OBJECT
  private slots:
    void findHelpContext_data();
    void findHelpContext();
    void onKeywordHelp_data();
    void onKeywordHelp();
    void everyKeywordEntryReachesATopic();
};

void KeywordHelpTest::findHelpContext_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("context");
    // Leading blanks are skipped and case is ignored, so this finds the topic of SEND_STX.
    QTest::newRow("blanks and lower case") << "  send_stx" << 704;
    // The full-width blank takes two bytes in code page 932 and must be skipped as a whole.
    QTest::newRow("full-width blank and tab") << QString::fromUtf8("　\topen") << 14;
    // LOOP is the beginning of LOOP_END, so a search that settled for the shorter keyword would
    // give 108. The other rows named "before" guard pairs of the same kind.
    QTest::newRow("LOOP_END before LOOP") << "LOOP_END" << 109;
    QTest::newRow("LOOP with its list") << "LOOP(3)" << 108;
    QTest::newRow("MBOX_YN before MBOX") << "MBOX_YN(\"?\")" << 114;
    QTest::newRow("RECETF before RECET") << "RECETF(5, \"a\")" << 600;
    QTest::newRow("RECEF_CTRL before RECEF_...") << "RECEF_CTRL(\"ACK\")" << 622;
    QTest::newRow("IF_FILES before IF_FILE") << "IF_FILES(\"a\", 1, \"b\", \"\", \"X\")" << 816;
    QTest::newRow("IF_FILE itself") << "if_file(\"a\", \"\", \"X\")" << 819;
    QTest::newRow("RBCC+~ before RBCC+") << "RBCC+~" << 404;
    QTest::newRow("RBCC+") << "RBCC+" << 405;
    QTest::newRow("comment") << "* note" << 101;
    QTest::newRow("log comment") << "%text" << 102;
    QTest::newRow("label") << ":START" << 103;
    // No keyword matches, but the first letters do, so the family topic is the answer. The rows
    // down to BCCX cover the other families.
    QTest::newRow("unknown SEND statement") << "SENDZ" << 17000;
    QTest::newRow("unknown INT statement") << "INTX" << 12000;
    QTest::newRow("unknown RECE statement") << "RECEQ" << 16000;
    QTest::newRow("unknown IF statement") << "IFX" << 18000;
    QTest::newRow("unknown WIN statement") << "WINDOW" << 19000;
    QTest::newRow("BCC family") << "BCCX" << 14000;
    QTest::newRow("semicolon") << "; remark" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("data-window entry") << "09:05.07 [   12] 0x02(STX)" << -1;
}

void KeywordHelpTest::findHelpContext() {
    QFETCH(QString, line);
    QFETCH(int, context);
    // The line is handed over in code page 932, like the text of a sequence.
    QCOMPARE(FindHelpContext(cp932::FromUtf8(line.toStdString())), context);
}

void KeywordHelpTest::onKeywordHelp_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("context");
    const QString text = QStringLiteral("  send_stx\nLOOP(3)\n; remark\nSENDZ");
    // Positions: line 0 starts at 0, line 1 at 11, line 2 at 19, line 3 at 28.
    QTest::newRow("word selected") << text << 2 << 6 << 704;
    // Without a selection the command finds no topic, even with the caret inside a keyword.
    QTest::newRow("caret only") << text << 4 << 4 << -1;
    QTest::newRow("selection end decides") << text << 3 << 14 << 108;
    QTest::newRow("selected backwards") << text << 14 << 3 << 108;
    QTest::newRow("semicolon line") << text << 20 << 22 << -1;
    QTest::newRow("family entry") << text << 28 << 30 << 17000;
}

void KeywordHelpTest::onKeywordHelp() {
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(int, context);
    QPlainTextEdit view;
    view.setPlainText(text);
    QTextCursor cursor(view.document());
    cursor.setPosition(anchor);
    // KeepAnchor leaves the anchor behind and so makes the selection; with equal numbers there is
    // none.
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    ShowHelpTopic(0);  // something else first, so that the command must change it
    OnKeywordHelp(&view);
    // For the -1 rows the command must also replace topic 0, shown just before, and not merely
    // leave it standing.
    QCOMPARE(CurrentHelpContext(), context);
}

void KeywordHelpTest::everyKeywordEntryReachesATopic() {
    const auto table = HelpKeywordTable();
    // The exact count catches an entry lost or added by accident; a deliberate change to the table
    // has to be followed here.
    QCOMPARE(table.size(), size_t(157));
    for (const HelpKeyword& entry : table) {
        const std::string keyword(entry.keyword);
        QVERIFY2(HelpTopicExists(entry.context), keyword.c_str());
        // Each keyword must lead back to its own entry. This fails as soon as a shorter keyword
        // placed earlier hides a longer one.
        QCOMPARE(FindHelpContext(keyword), entry.context);
        ShowHelpTopic(entry.context);
        QCOMPARE(CurrentHelpContext(), entry.context);
    }
}

QTEST_MAIN(KeywordHelpTest)
#include "KeywordHelpTest.moc"
