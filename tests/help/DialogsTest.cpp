// The compile-progress, system-environment and start-up windows.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ModalAnswer.h"
#include "dialogs/CompileProgressDlg.h"
#include "dialogs/DesktopSettings.h"
#include "dialogs/StartupWindow.h"
#include "dialogs/SysEnvDlg.h"
#include "profile/Profile.h"
#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"
#include "ui/ToolbarIcons.h"

using namespace pelnor;
using pelnor::test::ModalAnswer;

namespace {

// Records every percentage the window shows while the real compiler drives it.
class RecordingProgressDlg : public CCompileProgressDlg {
  public:
    using CCompileProgressDlg::CCompileProgressDlg;
    // The base class runs first, so PercentText() already holds the new text when it is recorded.
    // The compiler reaches this override through the pointer handed to CompileCode().
    void ShowPosition(int nPos) override {
        CCompileProgressDlg::ShowPosition(nPos);
        shown << PercentText();
        // Latches: one report made while the owner is enabled leaves the flag set for good. The
        // window must have a parent, since parentWidget() is dereferenced unchecked.
        ownerEnabledWhileShown = ownerEnabledWhileShown || parentWidget()->isEnabled();
    }
    QStringList shown;
    bool ownerEnabledWhileShown = false;
};

// Finds a box by its exact caption, so a changed wording in the dialog gives null here. Some
// callers dereference the result directly.
QCheckBox* Box(CSysEnvDlg& dlg, const char* utf8Text) {
    for (QCheckBox* box : dlg.findChildren<QCheckBox*>())
        if (box->text() == QString::fromUtf8(utf8Text)) return box;
    return nullptr;
}

QLabel* Label(CSysEnvDlg& dlg, const char* utf8Text) {
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (label->text() == QString::fromUtf8(utf8Text)) return label;
    return nullptr;
}

// These captions must match the dialog's character for character, full-width letters included, as
// Box() and Label() compare whole strings.
constexpr const char* kTopMostText = "ウィンドウを常に手前に表示";
constexpr const char* kCompText = "コンパイル時に経過ウィンドウを表示";
constexpr const char* kAutoRunText = "起動時に自動実行（ファイル指定で起動時のみ有効）";
constexpr const char* kAutoEndText = "シーケンス実行終了でＰｅｌｎｏｒも終了（自動実行時のみ有効）";
constexpr const char* kAutoEndNote = "（各画面の書き込み確認は、表示されず内容は、破棄されます）";
constexpr const char* kSection = "システム環境";
// The order counts: defaults[] and flipped[] in the OK test are read with the same index, so
// position 0 is TopMost and position 6 is UserB.
const char* const kKeys[] = {"TopMost", "Comp", "Line", "RunLine", "AutoRun", "AutoEnd", "UserB"};

}  // namespace

// Qt Test runs the private slots as tests, calls init() before each run and takes the rows for a
// test from the slot of the same name ending in _data.
class DialogsTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void progressFollowsTheCompile_data();
    void progressFollowsTheCompile();
    void progressIgnoresEnterEscapeAndClose();
    void sysEnvCancel_data();
    void sysEnvCancel();
    void sysEnvAutoRunEnablesAutoEnd();
    void sysEnvOkStoresAllSevenAndAppliesFive();
    void sysEnvOkReportsAnUnwritableProfile();
    void sysEnvShowsTheApplicationIcon();
    void startupWindowGoesByItself();
    void startupWindowKeyPressClosesAndStillArrives();
    void startupWindowWithoutPictureShowsNothing();

  private:
    // One directory serves the whole test object, so a file left by one test is still there for
    // the next unless init() removes it.
    QTemporaryDir m_dir;
    CProfile m_profile;
};

// Gives each test, and each data row, a profile without stored keys and known settings. Load() has
// to succeed although the file has just been removed.
void DialogsTest::init() {
    QVERIFY(m_dir.isValid());
    QFile::remove(m_dir.filePath("Pelnor.ini"));
    QVERIFY(m_profile.Load(m_dir.filePath("Pelnor.ini").toStdString()));
    // The settings are shared by the whole process and the OK tests change them, so they are put
    // back here.
    TheDesktopSettings() = DesktopSettings{};  // not on top, no UserB, no automatic run
    // These three start ticked, which is where the 1, 1, 1 in defaults[] comes from and why a
    // click on the Comp box clears it.
    TheDesktopSettings().engine = EngineSettings{.bComp = true, .bLine = true, .bRunLine = true};
}

void DialogsTest::progressFollowsTheCompile_data() {
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("one line") << "END" << QStringList{"100%"};
    QTest::newRow("four lines") << "OPEN\nSEND_STX\nCLOSE\nEND"
                                << QStringList{"25%", "50%", "75%", "100%"};
    QTest::newRow("three lines") << "OPEN\nCLOSE\nEND" << QStringList{"33%", "66%", "100%"};
}

void DialogsTest::progressFollowsTheCompile() {
    QFETCH(QString, sequence);
    QFETCH(QStringList, shown);
    QMainWindow main;
    main.show();
    FileSequence text;
    text.LoadBytes(sequence.toStdString());
    CSeqProgram program;
    CSeqCompiler compiler(program, text, text);
    {
        RecordingProgressDlg dlg(&main);
        QVERIFY(!main.isEnabled());
        QVERIFY(dlg.isEnabled() && dlg.isVisible());
        // The text before the first report has its own spacing; ShowPosition(0) would give "0%".
        QCOMPARE(dlg.PercentText(), QStringLiteral(" 0 %"));
        // Lines, then labels, then code: the && stops at the first step that fails, and the window
        // is passed to the last step alone.
        QVERIFY(compiler.CompileLines() && compiler.CompileLabels());
        QVERIFY(compiler.CompileCode(&dlg));
        QCOMPARE(dlg.shown, shown);
        QVERIFY(!dlg.ownerEnabledWhileShown);
        QCOMPARE(dlg.BarPosition(), 100);
        QVERIFY2(dlg.LineText().startsWith(QStringLiteral("%1 行目  ").arg(shown.size())),
                 qPrintable(dlg.LineText()));
    }
    QVERIFY(main.isEnabled());
}

void DialogsTest::progressIgnoresEnterEscapeAndClose() {
    QMainWindow main;
    main.show();
    CCompileProgressDlg dlg(&main);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    // close() returns false when the window refuses the close event, so this covers closing by
    // code as well as by key.
    QVERIFY(!dlg.close());
    QVERIFY(dlg.isVisible());
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    // The percentage rule: 100 stays 100, anything else is taken modulo 100.
    dlg.ShowPosition(100);
    QCOMPARE(dlg.PercentText(), QStringLiteral("100%"));
    dlg.ShowPosition(0);
    QCOMPARE(dlg.PercentText(), QStringLiteral("0%"));
    // The window remembers the position before the current one: after 100 and then 0 it answers
    // 100.
    QCOMPARE(dlg.PreviousPosition(), 100);
}

void DialogsTest::sysEnvCancel_data() {
    QTest::addColumn<QStringList>("clicks");  // boxes clicked before Cancel
    QTest::addColumn<bool>("asked");
    QTest::newRow("nothing changed") << QStringList{} << false;
    // Two clicks restore the starting state, so no question is due: what counts is the difference
    // from the opening state, not that a box was touched.
    QTest::newRow("ticked and cleared again") << QStringList{kTopMostText, kTopMostText} << false;
    QTest::newRow("one box ticked") << QStringList{kTopMostText} << true;
    QTest::newRow("one box cleared") << QStringList{kCompText} << true;
}

// Runs each row twice, answering No and then Yes, with a new dialog each time. Rows that expect no
// question must close the dialog in both rounds.
void DialogsTest::sysEnvCancel() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, asked);
    for (bool bAnswerYes : {false, true}) {
        CSysEnvDlg dlg(m_profile, nullptr);
        dlg.show();
        for (const QString& text : clicks) Box(dlg, text.toUtf8().constData())->click();
        QString question;
        // Set up before Escape is sent, because a modal question would hold up the key click until
        // something answers it.
        ModalAnswer<QMessageBox> answer([&](QMessageBox* box) {
            question = box->windowTitle() + QLatin1Char('|') + box->text();
            QVERIFY(box->icon() == QMessageBox::Question);
            box->button(bAnswerYes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QCOMPARE(answer.Seen(), asked);
        if (asked)
            QCOMPARE(question,
                     QString::fromUtf8("Ｐｅｌｎｏｒ　システム設定|変更を無効にしますか？"));
        // Without a question the dialog closes at once; with one, Yes closes it and No keeps it
        // open.
        const bool bClosed = !asked || bAnswerYes;
        QCOMPARE(dlg.isVisible(), !bClosed);
        if (bClosed) QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // After No, the expected state follows from the row: the TopMost box was ticked by its
        // click, the Comp box cleared.
        if (!bClosed && !clicks.isEmpty())  // the boxes keep what the user did
            QCOMPARE(Box(dlg, clicks.first().toUtf8().constData())->isChecked(),
                     clicks.first() == QString::fromUtf8(kTopMostText));
    }
    // Checked after both rounds: cancelling leaves neither a key in the profile nor a change in
    // the running settings.
    for (const char* key : kKeys) QVERIFY(!m_profile.HasKey(kSection, key));
    QVERIFY(!TheDesktopSettings().bTopMost && TheDesktopSettings().engine.bComp);
}

void DialogsTest::sysEnvAutoRunEnablesAutoEnd() {
    CSysEnvDlg dlg(m_profile, nullptr);
    dlg.show();
    QCheckBox* autoRun = Box(dlg, kAutoRunText);
    QCheckBox* autoEnd = Box(dlg, kAutoEndText);
    QLabel* note = Label(dlg, kAutoEndNote);
    QVERIFY(autoRun && autoEnd && note);
    QVERIFY(!autoRun->isChecked());
    QVERIFY(autoEnd->isEnabled() && note->isEnabled());  // enabled at opening, whatever AutoRun is
    // Ticked while still enabled, since click() does nothing on a disabled button.
    autoEnd->click();
    autoRun->click();
    QVERIFY(autoEnd->isEnabled() && note->isEnabled());
    // AutoRun goes from ticked to cleared here, and it is this change that disables AutoEnd and
    // its note.
    autoRun->click();
    QVERIFY(!autoEnd->isEnabled() && !note->isEnabled());
    QVERIFY(autoEnd->isChecked());  // keeps its state
}

void DialogsTest::sysEnvOkStoresAllSevenAndAppliesFive() {
    {  // OK without any change still writes every key
        CSysEnvDlg dlg(m_profile, nullptr);
        dlg.show();
        QTest::keyClick(&dlg, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.TopMostChanged());
        const int defaults[] = {0, 1, 1, 1, 0, 0, 0};
        // The fallback of -1 tells a missing key from a stored 0.
        for (int i = 0; i < 7; ++i) QCOMPARE(m_profile.GetInt(kSection, kKeys[i], -1), defaults[i]);
    }
    CSysEnvDlg dlg(m_profile, nullptr);
    QSignalSpy topMost(&dlg, &CSysEnvDlg::topMostChanged);
    dlg.show();
    // Each box gets one click. AutoRun starts cleared and so becomes ticked, which leaves AutoEnd
    // enabled and able to take its own click in either order.
    for (QCheckBox* box : dlg.findChildren<QCheckBox*>()) box->click();  // every box flips
    dlg.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    const int flipped[] = {1, 0, 0, 0, 1, 1, 1};
    // A second profile loaded from the path shows that OK wrote the file, not just the values held
    // in m_profile.
    CProfile reread;
    QVERIFY(reread.Load(m_profile.Path()));
    for (int i = 0; i < 7; ++i) QCOMPARE(reread.GetInt(kSection, kKeys[i], -1), flipped[i]);
    const DesktopSettings& desktop = TheDesktopSettings();
    // The five applied at once are TopMost, Comp, Line, RunLine and UserB.
    QVERIFY(desktop.bTopMost && !desktop.engine.bComp && !desktop.engine.bLine &&
            !desktop.engine.bRunLine && desktop.bUserB);
    // only stored, effective at the next start
    QVERIFY(!desktop.autoRun.bAutoRun && desktop.autoRun.autoEnd == AutoEndState::Off);
    QVERIFY(dlg.TopMostChanged());
    QCOMPARE(topMost.count(), 1);
    // The next opening starts from what was stored.
    CSysEnvDlg again(reread, nullptr);
    QVERIFY(Box(again, kTopMostText)->isChecked() && !Box(again, kCompText)->isChecked());
}

void DialogsTest::sysEnvShowsTheApplicationIcon() {
    CSysEnvDlg dlg(m_profile, nullptr);
    const auto* icon = dlg.findChild<QLabel*>(QStringLiteral("icon"));
    QVERIFY(icon);
    // Compared as images, so the pixels decide and not the identity of the two pixmaps.
    QCOMPARE(icon->pixmap().toImage(), ApplicationIcon().pixmap(32, 32).toImage());
}

void DialogsTest::sysEnvOkReportsAnUnwritableProfile() {
    // An ordinary file stands where the profile's path needs a directory, so the profile cannot be
    // written whatever rights the user has.
    QFile blocker(m_dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CProfile profile;
    profile.Load(m_dir.filePath("blocker/Pelnor.ini").toStdString());
    CSysEnvDlg dlg(profile, nullptr);
    dlg.show();
    Box(dlg, kCompText)->click();
    ModalAnswer<QMessageBox> report([](QMessageBox* box) { box->accept(); });
    dlg.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    QVERIFY(report.Seen());
    // A failed write is reported but does not keep the dialog open.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!TheDesktopSettings().engine.bComp);  // effective for this run all the same
}

void DialogsTest::startupWindowGoesByItself() {
    QMainWindow main;
    main.resize(800, 600);
    main.show();
    ShowStartupWindow(&main);
    QVERIFY(IsStartupWindowShown());
    QWidget* shown = nullptr;
    // The start-up window is not handed out by ShowStartupWindow(), so it is found as the visible
    // top-level window that is not the main one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &main && w->isVisible()) shown = w;
    QVERIFY(shown);
    QCOMPARE(shown->size(), QSize(519, 316));
    QCOMPARE(shown->frameGeometry().center(), main.frameGeometry().center());
    // Keeps handling events while it waits, so the window can close by itself; the test fails
    // after 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!IsStartupWindowShown(), 5000);
}

void DialogsTest::startupWindowKeyPressClosesAndStillArrives() {
    QMainWindow main;
    auto* edit = new QLineEdit(&main);
    main.setCentralWidget(edit);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    edit->setFocus();
    ShowStartupWindow(&main);
    QVERIFY(IsStartupWindowShown());
    // The key is sent to the edit field, not to the start-up window: it must both close that
    // window and still be typed.
    QTest::keyClick(edit, Qt::Key_A);
    QVERIFY(!IsStartupWindowShown());
    QCOMPARE(edit->text(), QStringLiteral("a"));

    // Shown a second time, as the key press has closed it, to try the mouse in the same way.
    ShowStartupWindow(&main);
    QVERIFY(IsStartupWindowShown());
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(!IsStartupWindowShown());
}

void DialogsTest::startupWindowWithoutPictureShowsNothing() {
    QMainWindow main;
    main.show();
    // Counted after the main window exists, so an equal count later means that no window was
    // created, not even a hidden one.
    const int before = QApplication::topLevelWidgets().size();
    ShowStartupWindow(&main, m_dir.filePath("missing.png"));
    QVERIFY(!IsStartupWindowShown());
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    QVERIFY(!QApplication::activeModalWidget());
    // The switch outlasts the call, so it is turned on again at the end of the test.
    AllowStartupWindow(false);
    ShowStartupWindow(&main);
    QVERIFY(!IsStartupWindowShown());
    AllowStartupWindow(true);
}

// Supplies main() with a QApplication, which the widgets need before they are created.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
