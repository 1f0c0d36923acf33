// Files of the four windows: sequences byte for byte, the data-file format,
// Save and Save As with their captions, and the prompts at closing with their
// proposed names.
#include <QDir>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenuBar>
#include <csignal>

#include "GuiTestSupport.h"
#include "app/StopSignals.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"

using namespace pelnor;
using namespace pelnor::test;

// Drives the running program through its main frame and checks what lands on disk, which questions
// are asked and which names are proposed. A test typically writes a file, starts the program on
// it, changes a window through its view or monitor, and then saves or closes through the frame.
// Questions and file dialogs are answered from lists in the Program's prompts, so answers and
// paths must be set before the command that needs them; a dialog with no path left counts as
// cancelled. A few tests use the real message boxes or file dialogs instead. The expected bytes
// are compared exactly, line breaks and encoding included.
class DocFilesTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs init and cleanup around each data row, not just around each test method, so no
    // row sees the files or prompts of another.
    void init();
    void cleanup() { m_p.reset(); }
    void sequenceRoundTripsByteForByte_data();
    void sequenceRoundTripsByteForByte();
    void editsKeepTheFilesEncodingAndLineBreak_data();
    void editsKeepTheFilesEncodingAndLineBreak();
    void badBytesWarnWithTheirLine();
    void textCp932CannotHoldAsksBeforeSaving_data();
    void textCp932CannotHoldAsksBeforeSaving();
    void failedSequenceSaveIsReported();
    void dataFileFormat_data();
    void dataFileFormat();
    void dataSaveAsSetsCaptionAndSaveReusesIt();
    void closePromptProposesNames_data();
    void closePromptProposesNames();
    void savedDataWindowStillAsksButClearedDoesNot();
    void yesOnSequencePromptAlwaysOpensSaveAs();
    void cancelAtClosingKeepsProgramOpen();
    void failedWriteAtClosingKeepsWindowOpen();
    void closingDuringARunAsksThenStopsAndListsWhatIsUnsaved();
    void undoBackToTheSavedTextIsUnchanged();
    void fileDialogsOpenInTheSequencesFolder();
    void stoppingSignalKeepsEditsBesideTheFile_data();
    void stoppingSignalKeepsEditsBesideTheFile();

  private:
    std::unique_ptr<Program> m_p;
    // Makes the window current both through Qt and directly in the window registry, so that a save
    // command sent right afterwards does not depend on when focus events arrive.
    void Activate(CChildFrame* f) {
        m_p->Frame().MdiArea()->setActiveSubWindow(f);
        f->View()->setFocus();
        Windows().SetFocusView(f->View());
        Windows().SetActiveChild(f);
    }
};

void DocFilesTest::init() {
    // The old program has to be gone before the new one is built: the assignment alone would
    // construct the new one first and have two alive at once.
    m_p.reset();
    m_p = std::make_unique<Program>();
}

// Each row gives the file's bytes, the text the editor must show for them, and the bytes an
// unchanged Save As must write.
void DocFilesTest::sequenceRoundTripsByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");     // the editor's text
    QTest::addColumn<QByteArray>("saved");  // an unchanged Save As
    // For files that must come back unchanged, the input bytes serve as the expected output too;
    // rows where the save evens out the line breaks are written in full.
    auto same = [](const char* name, const QByteArray& bytes, const QString& shown) {
        QTest::newRow(name) << bytes << shown << bytes;
    };
    same("ascii with CR LF", "PORT(1)\r\nOPEN\r\nEND", "PORT(1)\nOPEN\nEND");
    same("ends in CR LF", "END\r\n", "END\n");
    same("Japanese text", "% \x83\x65\x83\x58\x83\x67\r\nMBOX(\"\x82\xa0\")\r\n",
         U("% テスト\nMBOX(\"あ\")\n"));
    // Some Shift_JIS tables turn these two bytes into a yen sign and an overline, which would
    // change what the sequence sends.
    same("backslash and tilde stay ASCII", "SENDS(\"\\~\")\r\n", "SENDS(\"\\~\")\n");
    // Two different codes show as the same character here, so the text alone cannot tell which one
    // the file held. The save must still give back the code that was read.
    same("NEC and IBM duplicates", "% \x87\x90\x81\xe0 \xed\x40\xfa\x5c\r\n", U("% ≒≒ 纊纊\n"));
    same("half-width kana", "% \xb1\xb2\xb3\r\n", U("% ｱｲｳ\n"));
    // Half-width kana that happen to be valid UTF-8 ("ý") stay CP932.
    same("half-width kana valid as UTF-8", "% \xc3\xbd\r\n", U("% ﾃｽ\n"));
    same("LF as Linux writes it", "PORT(1)\nOPEN\nEND\n", "PORT(1)\nOPEN\nEND\n");
    same("CR alone", "OPEN\rEND", "OPEN\nEND");
    same("UTF-8 with LF", "% \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\nEND\n", U("% テスト\nEND\n"));
    // The BOM is no part of the shown text, yet it must be back at the start of the saved file.
    same("UTF-8 with BOM and CR LF", "\xef\xbb\xbf% \xe3\x80\x9c\xe2\x91\xa0\r\nEND",
         U("% 〜①\nEND"));
    // No bytes still make one empty line: the line count checked in the test is 0 line breaks + 1.
    same("empty file", QByteArray(), QString());
    // Mixed breaks all break lines; the save uses the most frequent, on a tie the first.
    QTest::newRow("mixed line breaks")
        << QByteArray("A\nB\rC\r\nD") << QString("A\nB\nC\nD") << QByteArray("A\nB\nC\nD");
    // One LF against two CR LF: the majority wins although the LF comes first. In the row before
    // there is one of each kind, so the LF, met first, decides.
    QTest::newRow("mostly CR LF") << QByteArray("A\nB\r\nC\r\nD") << QString("A\nB\nC\nD")
                                  << QByteArray("A\r\nB\r\nC\r\nD");
}

void DocFilesTest::sequenceRoundTripsByteForByte() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    const QString in = m_p->Path("in.seq"), out = m_p->Path("out.seq");
    WriteFile(in, bytes);
    QVERIFY(m_p->Start({in}));
    // Opening must raise no message for these files; if one appears, its text becomes the failure
    // message.
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
    // Decoding and turning the line breaks into the editor's own must not count as an edit.
    QVERIFY(!Windows().SeqFrame()->Doc()->IsModified());
    QCOMPARE(Windows().SeqView()->toPlainText(), shown);
    // A break at the end opens one more, empty line: "END\n" counts as 2 lines.
    QCOMPARE(Windows().SeqView()->GetLineCount(), static_cast<int>(shown.count('\n')) + 1);
    m_p->prompts.paths = {out};
    Activate(Windows().SeqFrame());
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    QCOMPARE(ReadFile(out), saved);
    // A sequence's caption carries the bare file name, whereas a saved data window shows the full
    // path.
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[out.seq]"));
}

// Each row gives the file before the edit and after one line, "% あ" with its break, has been put
// in front and saved.
void DocFilesTest::editsKeepTheFilesEncodingAndLineBreak_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("UTF-8 LF") << QByteArray("% \xe3\x81\x84\nEND\n")
                              << QByteArray("% \xe3\x81\x82\n% \xe3\x81\x84\nEND\n");
    // ASCII alone says nothing of the encoding: the program's own, CP932.
    QTest::newRow("ASCII LF") << QByteArray("END\n") << QByteArray("% \x82\xa0\nEND\n");
    // The file has no line break to copy, so the typed line gets CR LF. The BOM stays in front of
    // the new text rather than moving along with the old.
    QTest::newRow("UTF-8 BOM") << QByteArray("\xef\xbb\xbf\xe3\x81\x82")
                               << QByteArray("\xef\xbb\xbf% \xe3\x81\x82\r\n\xe3\x81\x82");
    QTest::newRow("CP932 CR") << QByteArray("END\r") << QByteArray("% \x82\xa0\rEND\r");
    QTest::newRow("new file") << QByteArray() << QByteArray("% \x82\xa0\r\n");
}

// A line typed into a file gets the file's own line break and encoding; a
// new file is CP932 with CR LF.
void DocFilesTest::editsKeepTheFilesEncodingAndLineBreak() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    const QString path = m_p->Path("edit.seq");
    // The row without bytes creates no file: the program is started on a path that does not exist
    // yet, and the save creates it.
    if (!bytes.isEmpty()) WriteFile(path, bytes);
    QVERIFY(m_p->Start({path}));
    // A new cursor stands at position 0, so the line goes in front of the file's own text.
    QTextCursor cursor(Windows().SeqView()->document());
    cursor.insertText(U("% あ\n"));
    QVERIFY(Windows().SeqFrame()->Doc()->IsModified());
    Activate(Windows().SeqFrame());
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    // CP932 can hold the typed character, so the save must go through without the question about
    // characters that would be lost.
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
    QCOMPARE(ReadFile(path), saved);
}

// A file with a broken character opens all the same, with a single warning, and the broken byte
// survives both in the line handed out and in the file saved.
void DocFilesTest::badBytesWarnWithTheirLine() {
    const QString in = m_p->Path("bad.seq"), out = m_p->Path("bad2.seq");
    const QByteArray bytes(
        "OPEN\r\nEND\r\nSENDS(\"\x82\")\r\n");  // a lead byte without its trail byte
    WriteFile(in, bytes);
    QVERIFY(m_p->Start({in}));
    QCOMPARE(m_p->prompts.boxes.size(), size_t(1));
    // The message counts lines from 1 while GetLine counts from 0, so the third line is 3 here and
    // 2 below.
    QVERIFY2(m_p->prompts.boxes[0].text.contains(U("3 行目")),
             qPrintable(m_p->prompts.boxes[0].text));
    // The executor reads the line as it is on disk, and an unchanged save keeps it.
    QCOMPARE(QByteArray::fromStdString(Windows().SeqView()->GetLine(2)),
             QByteArray("SENDS(\"\x82\")"));
    m_p->prompts.paths = {out};
    Activate(Windows().SeqFrame());
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    // The lone lead byte must come through as it was; going by way of the displayed text would
    // replace it.
    QCOMPARE(ReadFile(out), bytes);
}

// In both rows the character that does not fit stands in the second line, which is the line number
// the question must name.
void DocFilesTest::textCp932CannotHoldAsksBeforeSaving_data() {
    QTest::addColumn<QString>("text");
    // Latin letters alone are valid CP932 bytes as well: the UTF-8 file needs its BOM.
    QTest::newRow("Latin") << U("OK\n%Café");
    QTest::newRow("Hangul") << U("OK\n% 한글");
}

// The question's default (Enter) and Esc go back to the text and write
// nothing; the UTF-8 button saves every character, and the file reads back
// as the same text.
void DocFilesTest::textCp932CannotHoldAsksBeforeSaving() {
    QFETCH(QString, text);
    const QString path = m_p->Path("lossy.seq");
    WriteFile(path, "OLD");
    QVERIFY(m_p->Start({path}));
    m_p->SetSequence(text);
    Activate(Windows().SeqFrame());
    {
        // The real message boxes are in use only within this block; afterwards the test goes back
        // to the recorded ones in m_p->prompts.boxes.
        RealBoxes boxes(m_p->prompts);
        // Used in order, one for each of the three Ctrl+S below: Enter, Esc, then the UTF-8
        // button.
        boxes.answers = {RealBoxes::Enter(), RealBoxes::Escape(),
                         RealBoxes::Click(U("UTF-8 で保存(&U)"))};
        QTest::keyClick(Windows().SeqView(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(U("2 行目")), qPrintable(boxes.texts[0]));
        // A question mark here would mean that the message itself had lost the character it is
        // asking about.
        QVERIFY2(!boxes.texts[0].contains('?'), qPrintable(boxes.texts[0]));
        QCOMPARE(ReadFile(path), QByteArray("OLD"));
        QVERIFY(Windows().SeqFrame()->Doc()->IsModified());
        // The message box took the activation with it. Qt delivers shortcuts only in the active
        // window, so without this the next Ctrl+S could go nowhere.
        QApplication::setActiveWindow(&m_p->Frame());
        QTest::keyClick(Windows().SeqView(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadFile(path), QByteArray("OLD"));
        QApplication::setActiveWindow(&m_p->Frame());
        QTest::keyClick(Windows().SeqView(), Qt::Key_S, Qt::ControlModifier);
        // Declining is not remembered: each of the three saves asked anew.
        QCOMPARE(boxes.texts.size(), 3);
    }
    const QByteArray saved = ReadFile(path);
    QVERIFY2(!saved.contains('?'), saved.constData());
    QVERIFY(!Windows().SeqFrame()->Doc()->IsModified());
    // The file is read back with the program's own reader, because the encoding has to be
    // recognised from the bytes alone. The view borrows the buffer of saved and copies nothing.
    const textfile::Contents back =
        textfile::Read(std::string_view(saved.constData(), static_cast<size_t>(saved.size())));
    QCOMPARE(back.format.encoding, textfile::Encoding::Utf8);
    QStringList lines;
    for (std::string_view line : back.lines)
        lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    QCOMPARE(lines.join('\n'), text);
    // Saved again, the file stays UTF-8 and nothing is asked.
    m_p->SetSequence(text + "\nEND");
    Activate(Windows().SeqFrame());
    m_p->prompts.boxes.clear();
    QApplication::setActiveWindow(&m_p->Frame());
    QTest::keyClick(Windows().SeqView(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(m_p->prompts.boxes.empty());
    // The file began as "OLD", with no line break to go by, so the breaks are written as CR LF.
    QVERIFY(ReadFile(path).endsWith("\r\nEND"));
}

void DocFilesTest::failedSequenceSaveIsReported() {
    // The folder is there at start and gone by the time of the save.
    QVERIFY(QDir(m_p->dir.path()).mkdir("gone"));
    QVERIFY(m_p->Start({m_p->Path("gone/x.seq")}));
    QVERIFY(QDir(m_p->Path("gone")).removeRecursively());
    m_p->SetSequence("END");
    Activate(Windows().SeqFrame());
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    QCOMPARE(m_p->prompts.boxes.size(), size_t(1));
    QCOMPARE(m_p->prompts.boxes[0].icon, MsgIcon::Stop);
    // After a failed save the text still counts as changed; otherwise closing would drop it
    // without asking.
    QVERIFY(Windows().SeqFrame()->Doc()->IsModified());
}

// Each line is written without its trailing blanks and ends in CR LF, the last one included, and
// one 0x1a byte closes the file. Two entries "A" and "B" give 3 + 3 + 1 = 7 bytes, an empty window
// just the 1.
void DocFilesTest::dataFileFormat_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty window") << QStringList{} << QByteArray("\x1a");
    QTest::newRow("two entries") << QStringList{"A", "B"} << QByteArray("A\r\nB\r\n\x1a");
    QTest::newRow("trailing blanks cut")
        << QStringList{"A \t ", "B"} << QByteArray("A\r\nB\r\n\x1a");
    // A line of blanks loses its blanks but not its place: it stays in the file as an empty line.
    QTest::newRow("blank-only line empty") << QStringList{"  ", "C"} << QByteArray("\r\nC\r\n\x1a");
    QTest::newRow("Japanese in CP932")
        << QStringList{U("【送信終了】")}
        << QByteArray("\x81\x79\x91\x97\x90\x4d\x8f\x49\x97\xb9\x81\x7a\r\n\x1a");
}

void DocFilesTest::dataFileFormat() {
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, file);
    QVERIFY(m_p->Start());
    // The monitor takes CP932 bytes, not Unicode text. FlushPending is not called before the save,
    // so the file must also hold lines that were only just appended.
    for (const QString& line : lines) Windows().SendView()->Monitor()->AppendLine(ToCp932(line));
    const QString path = m_p->Path("out.snd");
    m_p->prompts.paths = {path};
    Activate(Windows().SendFrame());
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    QCOMPARE(ReadFile(path), file);
}

void DocFilesTest::dataSaveAsSetsCaptionAndSaveReusesIt() {
    QVERIFY(m_p->Start());
    Windows().SendView()->Monitor()->AppendLine("ONE");
    Activate(Windows().SendFrame());
    const QString path = m_p->Path("a.snd");
    m_p->prompts.paths = {path};
    // Never saved: Save behaves as Save As and proposes the new sequence's name.
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    // The dialog count tells Save from Save As: it is 1 after the first Save and must still be 1
    // after the second, which writes to the known path without asking.
    QCOMPARE(m_p->prompts.dialogs.size(), size_t(1));
    QCOMPARE(m_p->prompts.dialogs[0].initialName, U("新規作成.snd"));
    QCOMPARE(m_p->prompts.dialogs[0].defaultSuffix, QStringLiteral("snd"));
    QVERIFY(m_p->prompts.dialogs[0].filter.contains(U("送信データ (*.snd)")));
    QCOMPARE(Windows().SendFrame()->windowTitle(), U("送信データ-[") + path + "]");
    Windows().SendView()->Monitor()->AppendLine("TWO");
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    QCOMPARE(m_p->prompts.dialogs.size(), size_t(1));
    // The second save writes the file anew instead of appending, so there is one closing 0x1a,
    // after TWO, and none left between the entries.
    QCOMPARE(ReadFile(path), QByteArray("ONE\r\nTWO\r\n\x1a"));
    QCOMPARE(Windows().SendFrame()->windowTitle(), U("送信データ-[") + path + "]");
    // A cancelled Save As changes nothing.
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    // The single path was used up by the first dialog, so this Save As is cancelled and both the
    // caption and the path behind it stay.
    QCOMPARE(Windows().SendFrame()->windowTitle(), U("送信データ-[") + path + "]");
}

// The proposed name is the sequence's name with the window's own extension: "test.seq" gives
// "test.rcv", and a name without an extension just gets it added.
void DocFilesTest::closePromptProposesNames_data() {
    QTest::addColumn<QString>("seqFile");  // empty: a new sequence
    QTest::addColumn<QString>("proposed");
    QTest::newRow("sequence with a file") << "test.seq"
                                          << "test.rcv";
    QTest::newRow("new sequence") << "" << U("新規作成.rcv");
    QTest::newRow("name without extension") << "plain"
                                            << "plain.rcv";
}

void DocFilesTest::closePromptProposesNames() {
    QFETCH(QString, seqFile);
    QFETCH(QString, proposed);
    // The named sequence files are never written to disk; the name given at the start is enough
    // for the proposal.
    QVERIFY(m_p->Start(seqFile.isEmpty() ? QStringList{} : QStringList{m_p->Path(seqFile)}));
    Windows().RecvView()->Monitor()->AppendLine("DATA");
    // Puts the appended line into the window now, so that it has a change to ask about when the
    // frame closes straight afterwards.
    Windows().RecvView()->FlushPending();
    // Yes goes to the first question, No to whatever might follow it.
    m_p->prompts.answers = {IDYES};
    m_p->prompts.nDefaultAnswer = IDNO;
    QVERIFY(!m_p->Frame().close());  // the dialog is cancelled: the window stays
    QVERIFY(m_p->prompts.Texts().contains(U("受信データへの変更を保存しますか？")));
    QCOMPARE(m_p->prompts.dialogs.size(), size_t(1));
    QCOMPARE(m_p->prompts.dialogs[0].initialName, proposed);
    QVERIFY(m_p->Frame().isVisible());
}

// For a data window a save does not settle the matter: the send window asks again at closing
// although its file was just written. Only clearing the window, as done with the log, makes the
// question go away.
void DocFilesTest::savedDataWindowStillAsksButClearedDoesNot() {
    QVERIFY(m_p->Start());
    Windows().SendView()->Monitor()->AppendLine("SENT");
    Windows().LogView()->Monitor()->AppendLine("LOGGED");
    Windows().SendView()->FlushPending();
    Windows().LogView()->FlushPending();
    Activate(Windows().SendFrame());
    m_p->prompts.paths = {m_p->Path("s.snd")};
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    Windows().LogView()->RunCommand(cmd::EditClear);
    m_p->prompts.nDefaultAnswer = IDNO;
    QVERIFY(m_p->Frame().close());
    // The whole list is compared, so a question about the cleared log or the untouched sequence
    // would fail here.
    QCOMPARE(m_p->prompts.Texts(), QStringList{U("送信データへの変更を保存しますか？")});
}

// Even with a file name known, Yes leads to the Save As dialog. Answering it with the same path
// overwrites the old file.
void DocFilesTest::yesOnSequencePromptAlwaysOpensSaveAs() {
    const QString path = m_p->Path("named.seq");
    WriteFile(path, "OLD");
    QVERIFY(m_p->Start({path}));
    m_p->SetSequence("NEW");
    m_p->prompts.answers = {IDYES};
    m_p->prompts.paths = {path};
    QVERIFY(m_p->Frame().close());
    QCOMPARE(m_p->prompts.Texts(), QStringList{U("シーケンスへの変更を保存しますか？")});
    QCOMPARE(m_p->prompts.dialogs.size(), size_t(1));
    QCOMPARE(ReadFile(path), QByteArray("NEW"));
}

void DocFilesTest::cancelAtClosingKeepsProgramOpen() {
    QVERIFY(m_p->Start());
    m_p->SetSequence("EDITED");
    m_p->prompts.answers = {IDCANCEL};
    QVERIFY(!m_p->Frame().close());
    QVERIFY(m_p->Frame().isVisible());
    // All four windows must still be there: Cancel has to take effect before the first one is
    // closed.
    QCOMPARE(m_p->Frame().MdiArea()->subWindowList().size(), 4);
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("EDITED"));
}

void DocFilesTest::failedWriteAtClosingKeepsWindowOpen() {
    QVERIFY(m_p->Start());
    Windows().LogView()->Monitor()->AppendLine("KEEP ME");
    Windows().LogView()->FlushPending();
    m_p->prompts.answers = {IDYES};
    // The folder does not exist, so the dialog succeeds and the write after it fails.
    m_p->prompts.paths = {m_p->Path("missing/dir/x.log")};
    // The failed write must stop the closing, because the window holds the only copy of the text.
    QVERIFY(!m_p->Frame().close());
    QVERIFY(m_p->prompts.Texts().contains(U("ファイルへの保存でエラーが発生しました。")));
    QVERIFY(Windows().LogView()->toPlainText().contains("KEEP ME"));
}

// The close button (or Alt+F4) during a run asks; its default keeps the run.
// Stopped, one question lists every window whose changes would be lost.
void DocFilesTest::closingDuringARunAsksThenStopsAndListsWhatIsUnsaved() {
    QVERIFY(m_p->Start());
    m_p->SetSequence("PORT(1)\nOPEN\nSENDS(\"A\")\nRECEZ(5)\nEND");
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    // Once received data has arrived, the sequence, send and receive windows all have changes,
    // which the list checked at the end relies on. Closing earlier could find fewer.
    QTRY_VERIFY(Windows().RecvFrame()->Doc()->IsModified());
    RealBoxes boxes(m_p->prompts);
    // The first close uses up Enter; the second uses the other two, one to stop the run and one to
    // discard the changes. That makes the 3 boxes counted below.
    boxes.answers = {RealBoxes::Enter(), RealBoxes::Click(U("停止して終了(&S)")),
                     RealBoxes::Click(U("保存しない(&N)"))};
    QVERIFY(!m_p->Frame().close());
    QCOMPARE(boxes.texts, QStringList{U("シーケンスを実行中です。実行を停止して終了しますか？")});
    QVERIFY(m_p->Frame().Engine().IsRunning());
    QVERIFY(m_p->Frame().close());
    QVERIFY(!m_p->Frame().Engine().IsRunning());
    QCOMPARE(boxes.texts.size(), 3);
    for (const char* name : {"シーケンス", "送信データ", "受信データ"})
        QVERIFY2(boxes.texts[2].contains(U(name)), qPrintable(boxes.texts[2]));
    QCOMPARE(boxes.buttons[2], U("すべて保存(&S)|保存しない(&N)|キャンセル"));
}

// Whether a text is changed is judged against the last saved state, wherever that lies in the undo
// history, and not by whether something was ever typed.
void DocFilesTest::undoBackToTheSavedTextIsUnchanged() {
    const QString path = m_p->Path("undo.seq");
    WriteFile(path, "END\r\n");
    QVERIFY(m_p->Start({path}));
    CSeqEditView* pView = Windows().SeqView();
    CDoc* pDoc = Windows().SeqFrame()->Doc();
    QTest::keyClicks(pView, "% x");
    QVERIFY(pDoc->IsModified());
    // Three characters were typed, so three undos are enough even if each is a step of its own.
    for (int i = 0; i < 3; ++i) QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pView->toPlainText(), QStringLiteral("END\n"));
    QVERIFY(!pDoc->IsModified());
    // Saved, then changed and undone: unchanged again; redone: changed.
    QTest::keyClicks(pView, "%");
    QTest::keyClick(pView, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!pDoc->IsModified());
    QTest::keyClicks(pView, "y");
    QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier);
    // The undo must stop exactly at the saved text. If it took back the "%" from before the save
    // together with the "y", the text would differ from the file.
    QVERIFY(!pDoc->IsModified());
    QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(pDoc->IsModified());
    // Takes the redone "y" back once more, so that the closing below finds nothing unsaved and
    // must ask nothing.
    QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier);
    m_p->prompts.boxes.clear();
    QVERIFY(m_p->Frame().close());
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
}

// Open, a data window's Save As and the record folder start in the folder of
// the sequence, not in the program's working folder or the home folder.
void DocFilesTest::fileDialogsOpenInTheSequencesFolder() {
    QVERIFY(QDir(m_p->dir.path()).mkdir("work"));
    // The temporary folder may be reached through a symbolic link, so both sides of the comparison
    // use the resolved path.
    const QString folder = QDir(m_p->Path("work")).canonicalPath();
    QVERIFY(m_p->Start({folder + "/s.seq"}));
    SetFileDialogHandler({});  // the real dialogs
    QStringList opened;
    QTimer poll;
    // A modal dialog holds up the test until it is closed. The timer still fires in the dialog's
    // own event loop, where it notes the folder and rejects the dialog so that the test can go on.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            opened << dialog->directory().canonicalPath();
            dialog->reject();
        }
    });
    poll.start(20);
    QTest::keyClick(Windows().SeqView(), Qt::Key_O, Qt::ControlModifier);
    Activate(Windows().LogFrame());
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    for (QAction* menu : m_p->Frame().menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == U("実行を記録(&J)...")) a->trigger();
    // Puts the recorded prompts back in place of the real dialogs.
    m_p->prompts.Install();
    // One entry for each dialog, in the order Open, the log's Save As, the record folder. A dialog
    // that failed to open would show as a missing entry.
    QCOMPARE(opened, QStringList({folder, folder, folder}));
}

// Each row gives the file on disk, the text typed in front of it, and the bytes the rescue copy
// must hold.
void DocFilesTest::stoppingSignalKeepsEditsBesideTheFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("rescued");
    QTest::newRow("CP932 CR LF") << QByteArray("END\r\n") << U("% あ\n")
                                 << QByteArray("% \x82\xa0\r\nEND\r\n");
    QTest::newRow("UTF-8 LF") << QByteArray("% \xe3\x81\x84\nEND\n") << U("% あ\n")
                              << QByteArray("% \xe3\x81\x82\n% \xe3\x81\x84\nEND\n");
    // What CP932 cannot hold is kept whole: the copy is UTF-8.
    QTest::newRow("beyond CP932") << QByteArray("END\r\n") << U("% 😀\n")
                                  << QByteArray("% \xf0\x9f\x98\x80\r\nEND\r\n");
    // Read back as UTF-8 only with a BOM: its bytes are valid CP932 as well.
    QTest::newRow("Latin beyond CP932") << QByteArray("END\r\n") << U("%Café\n")
                                        << QByteArray("\xef\xbb\xbf%Caf\xc3\xa9\r\nEND\r\n");
}

// SIGTERM (a logout) asks nothing: unsaved edits go to FILE.save, the file
// itself stays as it was, and the program ends.
void DocFilesTest::stoppingSignalKeepsEditsBesideTheFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, typed);
    QFETCH(QByteArray, rescued);
    const QString path = m_p->Path("edit.seq");
    WriteFile(path, bytes);
    QVERIFY(m_p->Start({path}));
    QTextCursor(Windows().SeqView()->document()).insertText(typed);
    // A changed data window would normally bring a question at closing; here it must not bring one
    // either.
    Windows().View(WindowKind::Send)->Doc()->SetModifiedFlag(true);
    // Declared before the handler that writes to it, so it is destroyed after that handler.
    int nSignal = 0;
    CStopSignals signalsSeen([&](int n) {
        nSignal = n;
        m_p->Frame().EndBySignal();
    });
    // Must hold before the signal is raised: with no handler installed, SIGTERM would end the test
    // program itself.
    QVERIFY(signalsSeen.IsInstalled());
    ::raise(SIGTERM);
    // Runs the event loop for up to 5 seconds, so the test does not rely on the handler having run
    // by the time raise returns.
    QVERIFY(QTest::qWaitFor([&] { return nSignal != 0; }, 5000));
    QCOMPARE(nSignal, SIGTERM);
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
    QCOMPARE(ReadFile(path), bytes);
    QCOMPARE(ReadFile(path + ".save"), rescued);
    QVERIFY(!m_p->Frame().isVisible());
}

QTEST_MAIN(DocFilesTest)
#include "DocFilesTest.moc"
