// Japanese throughout, whatever the system locale: Qt's own buttons and
// system menus, the texts of system errors, and a face for half-width kana.
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRawFont>
#include <cstring>

#include "GuiTestSupport.h"
#include "ui/QtText.h"

using namespace pelnor;
using namespace pelnor::test;

class JapaneseTest : public QObject {
    Q_OBJECT
  private slots:
    void qtButtonsAndSystemMenuAreJapanese();
    void systemErrorsHaveJapaneseTexts();
    void openErrorNamesTheReasonInJapanese();
    void menuFaceHoldsHalfWidthKana();
};

void JapaneseTest::qtButtonsAndSystemMenuAreJapanese() {
    Program p;
    QVERIFY(p.Start());
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Yes)->text(), U("はい(&Y)"));
    QCOMPARE(box.button(QDialogButtonBox::No)->text(), U("いいえ(&N)"));
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), U("キャンセル"));
    QStringList items;
    for (const QAction* action : Windows().SeqFrame()->systemMenu()->actions())
        items << action->text();
    QVERIFY2(items.join('|').contains(U("最小化")), qPrintable(items.join('|')));
}

void JapaneseTest::systemErrorsHaveJapaneseTexts() {
    struct Case {
        int error;
        const char* japanese;
    } const cases[] = {
        {ENOENT, "ファイルまたはディレクトリがありません。"},
        {EACCES, "アクセスが拒否されました (権限がありません)。"},
        {EISDIR, "ディレクトリです。"},
        {ENOSPC, "ディスクの空き容量が足りません。"},
        {EROFS, "読み取り専用のファイルシステムです。"},
    };
    for (const Case& c : cases)
        QCOMPARE(JapaneseSystemError(QString::fromLocal8Bit(std::strerror(c.error))),
                 U(c.japanese));
    // A text of no errno value stays as it is.
    QCOMPARE(JapaneseSystemError("Unknown error"), QString("Unknown error"));
}

void JapaneseTest::openErrorNamesTheReasonInJapanese() {
    Program p;
    QVERIFY(QDir(p.dir.path()).mkdir("folder.seq"));
    WriteFile(p.Path("plain.txt"), "x");
    QVERIFY(p.Start());
    p.prompts.boxes.clear();
    // The system's errors in our Japanese texts: a folder is refused as the
    // file reader refuses it, a missing folder on the way as Qt reports it.
    p.Frame().OpenDocumentFile(p.Path("folder.seq"));
    p.Frame().OpenDocumentFile(p.Path("plain.txt/x.seq"));
    QCOMPARE(p.prompts.boxes.size(), size_t(2));
    const QString texts = p.prompts.Texts().join('|').replace('\n', ' ');
    QVERIFY2(texts.contains(U("ディレクトリです。")), qPrintable(texts));
    QVERIFY2(texts.contains(U("パスの途中がディレクトリではありません。")), qPrintable(texts));
}

// A Latin face leaves the half-width kana of the menus to a fallback face.
void JapaneseTest::menuFaceHoldsHalfWidthKana() {
    Program p;
    QVERIFY(p.Start());
    const QFont font = p.Frame().menuBar()->font();
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Japanese);
    for (char32_t code : {U'ｼ', U'ｰ', U'ﾌ', U'ｫ', U'ﾝ', U'ﾄ', U'A'})
        QVERIFY2(raw.supportsCharacter(code), qPrintable(raw.familyName()));
}

QTEST_MAIN(JapaneseTest)
#include "JapaneseTest.moc"
