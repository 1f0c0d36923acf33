// Files of the four windows: sequences byte for byte, the data-file format,
// Save and Save As with their captions, and the prompts at closing with their
// proposed names.
#include <QDir>
#include <QMdiArea>

#include "GuiTestSupport.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"

using namespace pelnor;
using namespace pelnor::test;

class DocFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup() { m_p.reset(); }
    void sequenceRoundTripsByteForByte_data();
    void sequenceRoundTripsByteForByte();
    void badBytesWarnWithTheirLine();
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

  private:
    std::unique_ptr<Program> m_p;
    void Activate(CChildFrame* f) {
        m_p->Frame().MdiArea()->setActiveSubWindow(f);
        f->View()->setFocus();
        Windows().SetFocusView(f->View());
        Windows().SetActiveChild(f);
    }
};

void DocFilesTest::init() {
    m_p.reset();
    m_p = std::make_unique<Program>();
}

void DocFilesTest::sequenceRoundTripsByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii with CR LF") << QByteArray("PORT(1)\r\nOPEN\r\nEND");
    QTest::newRow("ends in CR LF") << QByteArray("END\r\n");
    QTest::newRow("Japanese text")
        << QByteArray("% \x83\x65\x83\x58\x83\x67\r\nMBOX(\"\x82\xa0\")\r\n");
    QTest::newRow("backslash and tilde stay ASCII") << QByteArray("SENDS(\"\\~\")\r\n");
    QTest::newRow("NEC and IBM duplicates")
        << QByteArray("% \x87\x90\x81\xe0 \xed\x40\xfa\x5c\r\n");
    QTest::newRow("lone LF and CR inside") << QByteArray("A\nB\rC\r\nD");
    QTest::newRow("empty file") << QByteArray();
}

void DocFilesTest::sequenceRoundTripsByteForByte() {
    QFETCH(QByteArray, bytes);
    const QString in = m_p->Path("in.seq"), out = m_p->Path("out.seq");
    WriteFile(in, bytes);
    QVERIFY(m_p->Start({in}));
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
    QVERIFY(!Windows().SeqFrame()->Doc()->IsModified());
    QCOMPARE(QByteArray::fromStdString(Windows().SeqView()->TextCp932()), bytes);
    m_p->prompts.paths = {out};
    Activate(Windows().SeqFrame());
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    QCOMPARE(ReadFile(out), bytes);
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[out.seq]"));
}

void DocFilesTest::badBytesWarnWithTheirLine() {
    const QString in = m_p->Path("bad.seq"), out = m_p->Path("bad2.seq");
    const QByteArray bytes(
        "OPEN\r\nEND\r\nSENDS(\"\x82\")\r\n");  // a lead byte without its trail byte
    WriteFile(in, bytes);
    QVERIFY(m_p->Start({in}));
    QCOMPARE(m_p->prompts.boxes.size(), size_t(1));
    QVERIFY2(m_p->prompts.boxes[0].text.contains(U("3 行目")),
             qPrintable(m_p->prompts.boxes[0].text));
    // The executor reads the line as it is on disk, and an unchanged save keeps it.
    QCOMPARE(QByteArray::fromStdString(Windows().SeqView()->GetLine(2)),
             QByteArray("SENDS(\"\x82\")"));
    m_p->prompts.paths = {out};
    Activate(Windows().SeqFrame());
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    QCOMPARE(ReadFile(out), bytes);
}

void DocFilesTest::textCp932CannotHoldAsksBeforeSaving() {
    const QString path = m_p->Path("lossy.seq");
    WriteFile(path, "OLD");
    QVERIFY(m_p->Start({path}));
    m_p->SetSequence(U("OK\n% 한글"));
    Activate(Windows().SeqFrame());
    m_p->prompts.answers = {IDNO};
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    QCOMPARE(m_p->prompts.boxes.size(), size_t(1));
    QVERIFY(m_p->prompts.boxes[0].text.contains(U("2 行目")));
    QCOMPARE(ReadFile(path), QByteArray("OLD"));
    QVERIFY(Windows().SeqFrame()->Doc()->IsModified());
    m_p->prompts.answers = {IDYES};
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    QCOMPARE(ReadFile(path), QByteArray("OK\r\n% ??"));
    QVERIFY(!Windows().SeqFrame()->Doc()->IsModified());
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
    QVERIFY(Windows().SeqFrame()->Doc()->IsModified());
}

void DocFilesTest::dataFileFormat_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty window") << QStringList{} << QByteArray("\x1a");
    QTest::newRow("two entries") << QStringList{"A", "B"} << QByteArray("A\r\nB\r\n\x1a");
    QTest::newRow("trailing blanks cut")
        << QStringList{"A \t ", "B"} << QByteArray("A\r\nB\r\n\x1a");
    QTest::newRow("blank-only line empty") << QStringList{"  ", "C"} << QByteArray("\r\nC\r\n\x1a");
    QTest::newRow("Japanese in CP932")
        << QStringList{U("【送信終了】")}
        << QByteArray("\x81\x79\x91\x97\x90\x4d\x8f\x49\x97\xb9\x81\x7a\r\n\x1a");
}

void DocFilesTest::dataFileFormat() {
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, file);
    QVERIFY(m_p->Start());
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
    // Never saved: Save behaves as Save As and proposes *.snd.
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    QCOMPARE(m_p->prompts.dialogs.size(), size_t(1));
    QCOMPARE(m_p->prompts.dialogs[0].initialName, QStringLiteral("*.snd"));
    QCOMPARE(m_p->prompts.dialogs[0].defaultSuffix, QStringLiteral("snd"));
    QVERIFY(m_p->prompts.dialogs[0].filter.contains(U("送信データ (*.snd)")));
    QCOMPARE(Windows().SendFrame()->windowTitle(), U("送信データ-[") + path + "]");
    Windows().SendView()->Monitor()->AppendLine("TWO");
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    QCOMPARE(m_p->prompts.dialogs.size(), size_t(1));
    QCOMPARE(ReadFile(path), QByteArray("ONE\r\nTWO\r\n\x1a"));
    QCOMPARE(Windows().SendFrame()->windowTitle(), U("送信データ-[") + path + "]");
    // A cancelled Save As changes nothing.
    m_p->Frame().ExecuteCommand(cmd::FileSaveAs);
    QCOMPARE(Windows().SendFrame()->windowTitle(), U("送信データ-[") + path + "]");
}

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
    QVERIFY(m_p->Start(seqFile.isEmpty() ? QStringList{} : QStringList{m_p->Path(seqFile)}));
    Windows().RecvView()->Monitor()->AppendLine("DATA");
    Windows().RecvView()->FlushPending();
    m_p->prompts.answers = {IDYES};
    m_p->prompts.nDefaultAnswer = IDNO;
    QVERIFY(!m_p->Frame().close());  // the dialog is cancelled: the window stays
    QVERIFY(m_p->prompts.Texts().contains(U("受信データへの変更を保存しますか？")));
    QCOMPARE(m_p->prompts.dialogs.size(), size_t(1));
    QCOMPARE(m_p->prompts.dialogs[0].initialName, proposed);
    QVERIFY(m_p->Frame().isVisible());
}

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
    QCOMPARE(m_p->prompts.Texts(), QStringList{U("送信データへの変更を保存しますか？")});
}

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
    QCOMPARE(m_p->Frame().MdiArea()->subWindowList().size(), 4);
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("EDITED"));
}

void DocFilesTest::failedWriteAtClosingKeepsWindowOpen() {
    QVERIFY(m_p->Start());
    Windows().LogView()->Monitor()->AppendLine("KEEP ME");
    Windows().LogView()->FlushPending();
    m_p->prompts.answers = {IDYES};
    m_p->prompts.paths = {m_p->Path("missing/dir/x.log")};
    QVERIFY(!m_p->Frame().close());
    QVERIFY(m_p->prompts.Texts().contains(U("ファイルへの保存でエラーが発生しました。")));
    QVERIFY(Windows().LogView()->toPlainText().contains("KEEP ME"));
}

QTEST_MAIN(DocFilesTest)
#include "DocFilesTest.moc"
