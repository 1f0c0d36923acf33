// One sequence, two files: written on Windows (CP932, CR LF) and on Linux
// (UTF-8, LF). Both run alike in pelnor --run and in the desktop program's
// automatic run: the same bytes sent, the same log, and a compile error for a
// character CP932 cannot hold.
#include <QProcess>
#include <QRegularExpression>
#include <QTextBlock>

#include "GuiTestSupport.h"
#include "ui/QtText.h"

using namespace pelnor;
using namespace pelnor::test;

namespace {

const char kSequence[] =
    "PORT(1)\nOPEN\nSENDS(\"テスト〜①ｱｲｳ\")\nRECES(\"テスト〜①ｱｲｳ\")\n"
    "% 受信しました：テスト〜①ｱｲｳ\nEND\n";

QByteArray WindowsFile() {
    return QByteArray::fromStdString(ToCp932(U(kSequence).replace("\n", "\r\n")));
}
QByteArray LinuxFile() {
    return QByteArray(kSequence);
}

// A window's text without its time stamps; trailing blanks cut as the data files do.
QString Masked(QString text) {
    static const QRegularExpression stamp(QStringLiteral("\\d\\d:\\d\\d\\.\\d\\d"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+\\n"));
    text.replace(stamp, QStringLiteral("hh:mm.ss"));
    text.replace(blanks, QStringLiteral("\n"));
    return text;
}

// A data file (CP932, CR LF, one 0x1A at the end) as the window's text.
QString DataFileText(const QString& path) {
    QByteArray bytes = ReadFile(path);
    if (bytes.endsWith('\x1a')) bytes.chop(1);
    return Masked(FromCp932(bytes.toStdString()).replace("\r\n", "\n"));
}

struct Outputs {
    QString sent, log;
};

Outputs RunHeadless(const QString& dir, const QString& seq) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral(PELNOR_BINARY),
                  {"--run", seq, "--port", "1=loop", "--save", dir + "/out", "--limit", "20"});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qWarning() << "pelnor --run" << process.exitCode() << process.readAllStandardError();
    return {DataFileText(dir + "/out.snd"), DataFileText(dir + "/out.log")};
}

Outputs RunDesktop(const QByteArray& file) {
    Program p;
    p.profileText += "AutoRun=1\n";
    const QString path = p.Path("auto.seq");
    WriteFile(path, file);
    if (!p.Start({path}) || !p.WaitStopped(10000)) return {};
    // The automatic run starts a turn after the start-up, and the views take
    // their last batch on a later turn: wait until the run has logged, ended,
    // and the views hold every line of the texts they mirror (and the empty
    // line after them).
    CSeqEngine& engine = p.Frame().Engine();
    auto caughtUp = [&](WindowKind kind, CMonitorText& text) {
        return Windows().View(kind)->document()->blockCount() > text.LineCount();
    };
    if (!QTest::qWaitFor(
            [&] {
                return engine.LogMonitor().LineCount() > 0 && !engine.IsRunning() &&
                       caughtUp(WindowKind::Send, engine.SendMonitor()) &&
                       caughtUp(WindowKind::Log, engine.LogMonitor());
            },
            10000))
        qWarning() << "the run did not end with its lines in the views";
    if (!p.prompts.boxes.empty()) qWarning() << p.prompts.Texts();
    return {Masked(Windows().View(WindowKind::Send)->toPlainText()),
            Masked(Windows().View(WindowKind::Log)->toPlainText())};
}

}  // namespace

class LinuxFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void utf8LfAndCp932CrLfRunAlikeInBothHosts();
    void characterCp932CannotHoldStopsTheDesktopRun();
};

void LinuxFilesTest::utf8LfAndCp932CrLfRunAlikeInBothHosts() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("win.seq"), WindowsFile());
    WriteFile(dir.filePath("linux.seq"), LinuxFile());
    const Outputs headlessWin = RunHeadless(dir.path(), dir.filePath("win.seq"));
    const Outputs headlessLinux = RunHeadless(dir.path(), dir.filePath("linux.seq"));
    const Outputs desktopWin = RunDesktop(WindowsFile());
    const Outputs desktopLinux = RunDesktop(LinuxFile());

    // The CP932 bytes of the text went out: テ is 0x83 0x65, 〜 0x81 0x60, ① 0x87 0x40, ｱ 0xB1.
    for (const char* dump : {"0x83", "0x65(e)", "0x81", "0x60(`)", "0x87", "0x40(@)", "0xB1"})
        QVERIFY2(headlessWin.sent.contains(dump), qPrintable(headlessWin.sent));
    // 〜 (U+301C) goes out as 0x81 0x60, which CP932 reads as ～ (U+FF5E).
    QVERIFY2(headlessWin.log.contains(U("受信しました：テスト～①ｱｲｳ")),
             qPrintable(headlessWin.log));
    QCOMPARE(headlessLinux.sent, headlessWin.sent);
    QCOMPARE(headlessLinux.log, headlessWin.log);
    QCOMPARE(desktopWin.sent, headlessWin.sent);
    QCOMPARE(desktopWin.log, headlessWin.log);
    QCOMPARE(desktopLinux.sent, headlessWin.sent);
    QCOMPARE(desktopLinux.log, headlessWin.log);
}

void LinuxFilesTest::characterCp932CannotHoldStopsTheDesktopRun() {
    Program p;
    const QString path = p.Path("emoji.seq");
    WriteFile(path, "PORT(1)\nOPEN\nSENDS(\"\xe3\x81\x82\xf0\x9f\x98\x80\")\nEND\n");
    QVERIFY(p.Start({path}));
    QCOMPARE(Windows().SeqView()->document()->findBlockByNumber(2).text(), U("SENDS(\"あ😀\")"));
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    QCOMPARE(p.prompts.boxes.size(), size_t(1));
    QVERIFY2(p.prompts.boxes[0].text.contains(U("CP932")) &&
                 p.prompts.boxes[0].text.contains(U("【3:行目】")),
             qPrintable(p.prompts.boxes[0].text));
    QVERIFY(!p.Frame().Engine().IsRunning());
    QCOMPARE(Windows().SeqView()->textCursor().block().blockNumber(), 2);
}

QTEST_MAIN(LinuxFilesTest)
#include "LinuxFilesTest.moc"
