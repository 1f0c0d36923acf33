// The display fonts: chosen with the font dialog, stored in the profile with
// every key, and used again at the next start.
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "ModalAnswer.h"
#include "profile/Profile.h"
#include "res/UiMessages.h"
#include "ui/DisplayFonts.h"
#include "ui/QtText.h"

using namespace pelnor;
using pelnor::test::ModalAnswer;

namespace {

// The thirteen record fields stored as numbers. The face name is text, so the tests check or write
// it separately. A key missing from this list would go unnoticed in the dialog test.
const char* const kIntKeys[] = {
    "lfHeight",        "lfWidth",     "lfEscapement",    "lfOrientation", "lfWeight",
    "lfItalic",        "lfUnderline", "lfStrikeOut",     "lfCharSet",     "lfOutPrecision",
    "lfClipPrecision", "lfQuality",   "lfPitchAndFamily"};
// Profile section in which the log window's font is expected after the dialog.
constexpr const char* kLogSection = "ログフォント";

// The records are shared by the whole program and outlive any CProfile. Clearing them makes a
// later DisplayFont depend on what was loaded since; a cleared record has an empty face name and
// so gives the default font.
void ForgetFonts() {
    for (WindowKind kind : {WindowKind::Seq, WindowKind::Send, WindowKind::Recv, WindowKind::Log})
        FontRecord(kind) = LOGFONT{};
}

}  // namespace

// Each test starts from cleared records and no profile file. Dialog tests set up a ModalAnswer
// first and then call ChooseDisplayFont, which runs the dialog; load tests write a profile, read
// it with a second CProfile and look at the records. The two record tests convert between QFont
// and LOGFONT without any profile.
class DisplayFontsTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void defaultIsAnInstalledJapaneseMonospaceFont();
    void logFontSurvivesARestart();
    void dialogStoresEveryKeyWithCharSet128();
    void cancelLeavesEverythingAsItWas();
    void emptyFaceNameMeansDefault();
    void sizeSurvivesTheRecord_data();
    void sizeSurvivesTheRecord();
    void styleSurvivesTheRecord();
    void unwritableProfileIsReported();

  private:
    QString ProfilePath() const { return m_dir.filePath("Pelnor.ini"); }
    // One folder serves all tests of the run, so a file left by one test is seen by the next
    // unless init removes it.
    QTemporaryDir m_dir;
};

// Qt Test calls this before each test function and each data row. The result of remove is ignored
// because the file is normally absent on the first run.
void DisplayFontsTest::init() {
    QFile::remove(ProfilePath());
    ForgetFonts();
}

void DisplayFontsTest::defaultIsAnInstalledJapaneseMonospaceFont() {
    const QFont font = DisplayFont(WindowKind::Seq);
    QCOMPARE(font, DefaultDisplayFont());
    // QFont::family only repeats the name asked for. QFontInfo tells which installed font was
    // matched, so this fails where the font is missing.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Noto Sans Mono CJK JP"));
}

void DisplayFontsTest::logFontSurvivesARestart() {
    {
        CProfile profile;
        // Load has to succeed although init has removed the file: a missing profile counts as an
        // empty one.
        QVERIFY(profile.Load(ProfilePath().toStdString()));
        QFont chosen(QStringLiteral("Noto Sans Mono CJK JP"));
        chosen.setPointSize(14);
        chosen.setBold(true);  // the face has Regular and Bold only
        // The answer must exist before ChooseDisplayFont is called, because the modal dialog keeps
        // that call from returning until something closes it.
        ModalAnswer<QFontDialog> answer([&](QFontDialog* dialog) {
            dialog->setCurrentFont(chosen);
            dialog->accept();
        });
        QVERIFY(ChooseDisplayFont(nullptr, WindowKind::Log, profile));
    }
    ForgetFonts();  // the program ends; a new start reads the profile again
    CProfile profile;
    QVERIFY(profile.Load(ProfilePath().toStdString()));
    LoadDisplayFonts(profile);
    const QFont font = DisplayFont(WindowKind::Log);
    QCOMPARE(font.family(), QStringLiteral("Noto Sans Mono CJK JP"));
    QCOMPARE(font.pointSizeF(), 14.0);
    QVERIFY(font.bold() && !font.italic());
    // The cast gives both sides the same type, which QCOMPARE demands, and prints a number on
    // failure.
    QCOMPARE(int(g_lfLogFont.lfCharSet), 128);
    // 14 * 96 / 72 = 18.67, rounded to 19. The minus sign marks a character height rather than a
    // cell height in a LOGFONT.
    QCOMPARE(g_lfLogFont.lfHeight, -19);  // 14 points at 96 dpi
    QCOMPARE(g_lfLogFont.lfWeight, 700);
    // The other windows keep the default.
    QCOMPARE(DisplayFont(WindowKind::Seq), DefaultDisplayFont());
    // An empty face name shows that loading the log font did not spill into another window's
    // record.
    QCOMPARE(g_lfRecvFont.lfFaceName[0], '\0');
}

void DisplayFontsTest::dialogStoresEveryKeyWithCharSet128() {
    CProfile profile;
    QVERIFY(profile.Load(ProfilePath().toStdString()));
    QFont western(QStringLiteral("DejaVu Sans"));
    western.setPointSize(12);
    // Both dialog answers below write to this variable by reference, so it is declared ahead of
    // them.
    QFont startedWith;
    QStringList samples;
    ModalAnswer<QFontDialog> answer([&](QFontDialog* dialog) {
        startedWith = dialog->currentFont();
        // Gathers the text of all line edits in the dialog, since the sample field is not singled
        // out; the check below needs just one of them to match.
        for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>()) samples << edit->text();
        dialog->setCurrentFont(western);
        dialog->accept();
    });
    QVERIFY(ChooseDisplayFont(nullptr, WindowKind::Log, profile));
    // Without this, a dialog that never appeared would leave startedWith as a plain application
    // font and confuse the next check.
    QVERIFY(answer.Seen());
    QCOMPARE(startedWith.family(), DefaultDisplayFont().family());  // first use: the default
    // The sample shows Japanese text, in the program's own words.
    QVERIFY2(samples.contains(Text(ui::kFontSample)), qPrintable(samples.join('|')));
    for (const char* key : kIntKeys) QVERIFY2(profile.HasKey(kLogSection, key), key);
    // The fallback 0 differs from 128, so a missing key cannot pass as the right value.
    QCOMPARE(profile.GetInt(kLogSection, "lfCharSet", 0), 128);
    QCOMPARE(QString::fromStdString(profile.GetString(kLogSection, "lfFaceName", "")),
             QFontInfo(western).family());
    QCOMPARE(DisplayFont(WindowKind::Log).pointSizeF(), 12.0);

    // The next use starts from the stored record.
    ModalAnswer<QFontDialog> again([&](QFontDialog* dialog) {
        startedWith = dialog->currentFont();
        dialog->reject();
    });
    QVERIFY(!ChooseDisplayFont(nullptr, WindowKind::Log, profile));
    QCOMPARE(startedWith.family(), QFontInfo(western).family());
}

void DisplayFontsTest::cancelLeavesEverythingAsItWas() {
    CProfile profile;
    QVERIFY(profile.Load(ProfilePath().toStdString()));
    ModalAnswer<QFontDialog> answer([](QFontDialog* dialog) {
        // The font is changed before the rejection, so that a choice leaking out of a cancelled
        // dialog would show up.
        dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Sans")));
        dialog->reject();
    });
    QVERIFY(!ChooseDisplayFont(nullptr, WindowKind::Send, profile));
    QVERIFY(answer.Seen());
    QCOMPARE(g_lfSendFont.lfFaceName[0], '\0');
    // init removed the file, so finding one here would prove that cancelling had written the
    // profile.
    QVERIFY(!QFile::exists(ProfilePath()));
}

void DisplayFontsTest::emptyFaceNameMeansDefault() {
    {
        CProfile profile;
        QVERIFY(profile.Load(ProfilePath().toStdString()));
        // The value 30 is arbitrary but not zero. Reading it back as lfHeight proves that the
        // record was loaded, so the default font below results from the empty name and not from a
        // failed load.
        for (const char* key : kIntKeys) profile.WriteInt("表示フォント", key, 30);
        profile.WriteString("表示フォント", "lfFaceName", "");
    }
    CProfile profile;
    QVERIFY(profile.Load(ProfilePath().toStdString()));
    LoadDisplayFonts(profile);
    QCOMPARE(g_lfSeqFont.lfHeight, 30);
    QCOMPARE(DisplayFont(WindowKind::Seq), DefaultDisplayFont());
}

void DisplayFontsTest::sizeSurvivesTheRecord_data() {
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("height");
    QTest::newRow("9") << 9.0 << -12;
    QTest::newRow("10") << 10.0 << -13;
    QTest::newRow("10.5") << 10.5 << -14;
    QTest::newRow("11") << 11.0 << -15;
    QTest::newRow("14") << 14.0 << -19;
    QTest::newRow("36") << 36.0 << -48;
}

void DisplayFontsTest::sizeSurvivesTheRecord() {
    QFETCH(double, points);
    QFETCH(int, height);
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setPointSizeF(points);
    const LOGFONT record = LogFontFromQFont(font);
    QCOMPARE(record.lfHeight, height);
    QCOMPARE(int(record.lfPitchAndFamily), 0x31);  // fixed pitch, modern family
    // Rounding loses part of the size: 13 * 72 / 96 is 9.75, yet the row for 10 points must come
    // back as 10.0. The way back therefore needs more than the plain inverse formula.
    QCOMPARE(QFontFromLogFont(record).pointSizeF(), points);
}

void DisplayFontsTest::styleSurvivesTheRecord() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    font.setWeight(QFont::DemiBold);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    const LOGFONT record = LogFontFromQFont(font);
    // Weights between normal and bold must survive: 600 here, against 700 for the bold font in the
    // restart test.
    QCOMPARE(record.lfWeight, 600);
    QVERIFY(record.lfItalic && record.lfUnderline && record.lfStrikeOut);
    // The character set stays 128 for a western family too; it does not depend on the font chosen.
    QCOMPARE(int(record.lfCharSet), 128);
    const QFont back = QFontFromLogFont(record);
    QCOMPARE(back.family(), font.family());
    QCOMPARE(back.weight(), QFont::DemiBold);
    QVERIFY(back.italic() && back.underline() && back.strikeOut());
}

void DisplayFontsTest::unwritableProfileIsReported() {
    // A profile whose folder is a plain file cannot be written, not even by root.
    QFile blocker(m_dir.filePath("blocker"));
    // Opening for writing creates the file, which then stands where the profile's folder would
    // have to be.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CProfile profile;
    // The result is not checked. The test needs the profile to keep this path, which the warning
    // must name.
    profile.Load(m_dir.filePath("blocker/Pelnor.ini").toStdString());
    ModalAnswer<QFontDialog> choose([](QFontDialog* dialog) {
        dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 16));
        dialog->accept();
    });
    QString warning;
    // A second answer is needed because the same ChooseDisplayFont call shows a message box after
    // the font dialog has been accepted.
    ModalAnswer<QMessageBox> report([&](QMessageBox* box) {
        warning = box->text();
        box->accept();
    });
    // True means that the user chose a font, even if it could not be saved.
    QVERIFY(ChooseDisplayFont(nullptr, WindowKind::Recv, profile));
    QVERIFY(report.Seen());
    QVERIFY(warning.contains(QStringLiteral("blocker/Pelnor.ini")));
    QCOMPARE(DisplayFont(WindowKind::Recv).pointSizeF(), 16.0);  // still applied for this run
}

QTEST_MAIN(DisplayFontsTest)
#include "DisplayFontsTest.moc"
