/*
 * Sets the default locale and installs one Japanese qtbase translator for the application, and
 * separately switches the application font to the first installed face of a fixed list.
 */
#include "ui/JapaneseUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace pelnor {

bool InstallQtJapaneseTranslations() {
    // Owned by the application, so it goes with it.
    static QPointer<QTranslator> pTranslator;
    // The QPointer turns null when the application deletes the translator, so a later application
    // in the same process loads it again.
    if (pTranslator) return true;
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* pLoaded = new QTranslator(QCoreApplication::instance());
    if (!pLoaded->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The static pointer is still null here, so the next call tries the load again.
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
    // List order is the preference: with both IPAPGothic and VL PGothic installed, IPAPGothic is
    // taken.
    for (const char* face : kFaces) {
        if (!installed.contains(QLatin1String(face))) continue;
        QFont font = QApplication::font();
        if (font.family() == QLatin1String(face)) return;
        font.setFamilies({QLatin1String(face)});
        QApplication::setFont(font);
        return;
    }
}

}  // namespace pelnor
