// Japanese throughout, whatever the system locale: Qt's own buttons and
// system menus, the texts of system errors, and a face for half-width kana.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <cstring>

#include "GuiTestSupport.h"
#include "ui/CommandIds.h"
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
    void fileDialogColumnsAreJapanese();
    void fontDialogStylesAreJapanese();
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

// The real Open dialog over a folder with a subfolder and a file: the type
// column and the dates in Japanese.
void JapaneseTest::fileDialogColumnsAreJapanese() {
    Program p;
    QVERIFY(QDir(p.dir.path()).mkpath("work/sub"));
    WriteFile(p.Path("work/a.seq"), "END");
    QVERIFY(p.Start({p.Path("work/a.seq")}));
    SetFileDialogHandler({});
    QStringList types, dates;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* view = dialog->findChild<QTreeView*>("treeView");
        QAbstractItemModel* model = view ? view->model() : nullptr;
        const QModelIndex root = view ? view->rootIndex() : QModelIndex();
        if (!model || model->rowCount(root) < 2) return;  // still being read
        for (int row = 0; row < model->rowCount(root); ++row) {
            types << model->index(row, 2, root).data().toString();
            dates << model->index(row, 3, root).data().toString();
        }
        dialog->reject();
    });
    poll.start(20);
    QTest::keyClick(Windows().SeqView(), Qt::Key_O, Qt::ControlModifier);
    p.prompts.Install();
    QCOMPARE(types, (QStringList{U("フォルダ"), U("seq ファイル")}));
    const QString year = QString::number(QDate::currentDate().year());
    for (const QString& date : dates)
        QVERIFY2(
            QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d$").match(date).hasMatch() &&
                date.startsWith(year),
            qPrintable(date));
}

// The font dialog shows the style names in Japanese and still chooses by them.
void JapaneseTest::fontDialogStylesAreJapanese() {
    Program p;
    QVERIFY(p.Start());
    QStringList styles;
    QString shown;
    QFont chosen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog || !styles.isEmpty()) return;
        const QList<QListView*> lists = dialog->findChildren<QListView*>();
        QListView* list = lists.value(1);
        for (int row = 0; list && row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            styles << static_cast<QStyledItemDelegate*>(list->itemDelegate())
                          ->displayText(index.data(), QLocale());
        }
        shown = dialog->findChildren<QLineEdit*>().value(1)->text();
        // A click on the bold style still chooses the bold face.
        const qsizetype nBold = styles.indexOf(U("太字"));
        if (list && nBold >= 0) {
            const QRect row = list->visualRect(list->model()->index(static_cast<int>(nBold), 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        }
        chosen = dialog->currentFont();
        dialog->reject();
    });
    poll.start(20);
    for (QAction* menu : p.Frame().menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->data().toInt() == cmd::SeqFont) a->trigger();
    QVERIFY(!styles.isEmpty());
    for (const QString& style : styles)
        for (const char* english : {"Regular", "Bold", "Italic", "Normal"})
            QVERIFY2(!style.contains(english), qPrintable(styles.join('|')));
    QVERIFY2(styles.contains(shown), qPrintable(shown + " / " + styles.join('|')));
    QVERIFY(styles.contains(U("太字")));
    QVERIFY2(chosen.weight() >= QFont::Bold, qPrintable(chosen.toString()));
}

QTEST_MAIN(JapaneseTest)
#include "JapaneseTest.moc"
