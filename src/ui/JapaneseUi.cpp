/*
 * Puts Qt's own texts, fonts and dialog columns into Japanese. InstallQtJapaneseTranslations and
 * UseJapaneseUiFont act on the whole application and need its object to exist; the other two adapt
 * a single dialog and are called before it is shown. Dialog changes go through a proxy model, an
 * icon provider and item delegates, so the underlying file and font data stay as they were.
 * JapaneseStyleName does the wording for both the style list and the style edit.
 */
#include "ui/JapaneseUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTranslator>

#include "res/UiMessages.h"
#include "ui/QtText.h"

namespace pelnor {

bool InstallQtJapaneseTranslations() {
    // Owned by the application, so it goes with it.
    static QPointer<QTranslator> pTranslator;
    // The QPointer turns null when the application deletes the translator, so a later application
    // object loads it afresh.
    if (pTranslator) return true;
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // Set before loading, so the Japanese default locale stays even when the translations are not
    // found.
    QLocale::setDefault(japanese);
    auto* pLoaded = new QTranslator(QCoreApplication::instance());
    if (!pLoaded->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleted at once, or the application would keep it as a child; pTranslator stays null, so
        // the next call tries again.
        delete pLoaded;
        return false;
    }
    QCoreApplication::installTranslator(pLoaded);
    pTranslator = pLoaded;
    return true;
}

void UseJapaneseUiFont() {
    static const char* const kFaces[] = {"Noto Sans CJK JP", "Source Han Sans JP", "IPAPGothic",
                                         "VL PGothic", "TakaoPGothic"};
    const QStringList installed = QFontDatabase::families();
    for (const char* face : kFaces) {
        if (!installed.contains(QLatin1String(face))) continue;
        // Starts from the current font so that its size is kept and only the family changes.
        QFont font = QApplication::font();
        if (font.family() == QLatin1String(face)) return;
        font.setFamilies({QLatin1String(face)});
        QApplication::setFont(font);
        return;
    }
}

namespace {

class CJapaneseTypes : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return Text(ui::kFolderType);
        if (info.suffix().isEmpty()) return Text(ui::kPlainFileType);
        // suffix() is the part after the last dot, "gz" for "a.tar.gz". The temporary byte array
        // lives until Format returns, so the pointer stays valid during the call.
        return Format(ui::kFileType, info.suffix().toUtf8().constData());
    }
};

// The date column (the fourth of QFileSystemModel) in the Japanese form.
class CJapaneseDates : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || index.column() != 3 || !files)
            return QIdentityProxyModel::data(index, role);
        // lastModified belongs to the source model and needs one of its indexes, hence the
        // mapping.
        const QDateTime modified = files->lastModified(mapToSource(index));
        return QLocale(QLocale::Japanese, QLocale::Japan)
            .toString(modified, Text(ui::kFileDateFormat));
    }
};

class CJapaneseStyles : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the painted text changes; the model keeps the font's own style name, by which the
    // dialog chooses.
    QString displayText(const QVariant& value, const QLocale&) const override {
        return JapaneseStyleName(value.toString());
    }
};

}  // namespace

void UseJapaneseFileColumns(QFileDialog& dialog) {
    auto* types = new CJapaneseTypes;
    dialog.setIconProvider(types);
    dialog.setProxyModel(new CJapaneseDates(&dialog));
    // The dialog does not own its icon provider. destroyed comes from the QObject base's
    // destructor, when the QFileDialog part is already gone and can no longer use it.
    QObject::connect(&dialog, &QObject::destroyed, [types] { delete types; });
}

QString JapaneseStyleName(const QString& style) {
    // Word by word, ignoring case; words not in the table stay as they are, and runs of spaces
    // shrink to one.
    QStringList words = style.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        for (const ui::StyleWord& known : ui::kFontStyleWords)
            if (word.compare(QLatin1String(known.szEnglish), Qt::CaseInsensitive) == 0)
                word = Text(known.japanese);
    return words.join(QLatin1Char(' '));
}

void UseJapaneseStyleNames(QFontDialog& dialog) {
    // The second list and the second line edit are the style's (family, style, size).
    const QList<QListView*> lists = dialog.findChildren<QListView*>();
    // A view does not own its delegate, so the list is made its parent.
    if (lists.size() >= 2) lists[1]->setItemDelegate(new CJapaneseStyles(lists[1]));
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
    if (edits.size() < 2) return;
    QLineEdit* style = edits[1];
    auto translate = [style](const QString& text) {
        const QString japanese = JapaneseStyleName(text);
        // setText raises textChanged and so calls this again; the comparison ends the recursion
        // once translating changes nothing.
        if (japanese != text) style->setText(japanese);
    };
    QObject::connect(style, &QLineEdit::textChanged, style, translate);
    // Covers the text already in the edit, for which no signal will come.
    translate(style->text());
}

}  // namespace pelnor
