// Recording each run of the desktop program: the menu item asks for the
// folder, each run writes a journal named after the sequence and its start,
// and a folder that cannot take the file keeps the run from starting.
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include "GuiTestSupport.h"
#include "app/RunRecorder.h"
#include "exec/SeqEngine.h"
#include "profile/Profile.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

// Runs the recording feature through a whole Program: init starts a fresh one, RecordAction finds
// the menu item, and triggering that item takes a folder queued in prompts.paths or, with none
// queued, ends as a cancelled dialog. The tests that run a sequence then set its text, issue the
// Run command and read back the files in the folder. The folder must be queued before the trigger,
// and WaitStopped must come before the folder is listed, because the journals are checked as
// finished files.
class RecordTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void journalNamesFollowTheSequenceAndTheStart();
    void eachRunIsRecordedInTheChosenFolder();
    void aFolderThatCannotTakeTheFileKeepsTheRunFromStarting();
    void aRunInTheSameSecondKeepsTheEarlierJournal();

  private:
    // Finds the item by its whole caption, mnemonic and dots included, so a changed caption gives
    // null here. Menu bar entries without a submenu are passed over.
    QAction* RecordAction() {
        for (QAction* menu : m_p->Frame().menuBar()->actions())
            if (menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == U("実行を記録(&J)...")) return a;
        return nullptr;
    }
    std::unique_ptr<Program> m_p;
};

void RecordTest::init() {
    // Without this reset the new Program would be built while the old one still exists, because
    // the assignment below destroys the old object only after make_unique has returned.
    m_p.reset();
    m_p = std::make_unique<Program>();
    QVERIFY(m_p->Start());
}

// The name is the sequence's base name, an underscore, and the start as date and time: 18 December
// 2026, 15:36:39 gives 20261218-153639. The start is passed in, so the result does not depend on
// the clock.
void RecordTest::journalNamesFollowTheSequenceAndTheStart() {
    const QDateTime start(QDate(2026, 12, 18), QTime(15, 36, 39));
    QCOMPARE(CRunRecorder::JournalPath("/tmp/j", "/home/u/試験.seq", start),
             U("/tmp/j/試験_20261218-153639.journal"));
    // Just the last suffix is dropped: a.b.seq keeps a.b as its base name.
    QCOMPARE(CRunRecorder::JournalPath("/tmp/j", "/home/u/a.b.seq", start),
             U("/tmp/j/a.b_20261218-153639.journal"));
    // A sequence without a file name is recorded under the base name "sequence". The same-second
    // test below builds its colliding names on this.
    QCOMPARE(CRunRecorder::JournalPath("/tmp/j", "", start),
             U("/tmp/j/sequence_20261218-153639.journal"));
}

void RecordTest::eachRunIsRecordedInTheChosenFolder() {
    QAction* action = RecordAction();
    QVERIFY(action);
    QVERIFY(!action->isChecked());
    // Cancelling the folder leaves recording off.
    action->trigger();
    QVERIFY(!action->isChecked());
    // The cancelled dialog was still noted by the prompt helper, which shows that a folder was
    // asked for and not a file.
    QVERIFY(m_p->prompts.dialogs.back().bFolder);

    const QString folder = m_p->Path("journals");
    QVERIFY(QDir().mkpath(folder));
    m_p->prompts.paths.push_back(folder);
    action->trigger();
    QVERIFY(action->isChecked());
    // A separate profile object reads the file from disk, so these checks pass only if the trigger
    // has already written the choice out.
    CProfile profile;
    QVERIFY(profile.Load(m_p->Path("Pelnor.ini").toStdString()));
    QCOMPARE(QString::fromStdString(profile.GetString(CRunRecorder::kSection, "フォルダ", "")),
             folder);
    QCOMPARE(profile.GetInt(CRunRecorder::kSection, "記録する", 0), 1);

    // On the loopback port the two bytes sent come back, so RECEZ(2) can finish and the journal
    // holds 48 49, the codes of H and I, once as TX and once as RX.
    m_p->SetSequence("PORT(1)\nOPEN\nSENDS(\"HI\")\nRECEZ(2)\nEND");
    m_p->Frame().ExecuteCommand(cmd::Run);
    QVERIFY(m_p->WaitStopped());
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files[0].endsWith(".journal"), qPrintable(files[0]));
    const QString text = QString::fromUtf8(ReadFile(QDir(folder).filePath(files[0])));
    // The text must end with the CLOSE line, so the journal is complete by the time WaitStopped
    // returns.
    QVERIFY2(text.contains(" OPEN COM1 ") && text.contains(" TX 48 49\n") &&
                 text.contains(" RX 48 49\n") && text.endsWith(" CLOSE COM1\n"),
             qPrintable(text));

    // Off again: the next run writes nothing.
    action->trigger();
    QVERIFY(!action->isChecked());
    m_p->Frame().ExecuteCommand(cmd::Run);
    QVERIFY(m_p->WaitStopped());
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
}

void RecordTest::aFolderThatCannotTakeTheFileKeepsTheRunFromStarting() {
    const QString folder = m_p->Path("gone");
    QVERIFY(QDir().mkpath(folder));
    m_p->prompts.paths.push_back(folder);
    RecordAction()->trigger();
    // The folder goes away after it was accepted, so the failure can first show when Run tries to
    // create the journal.
    QVERIFY(QDir(folder).removeRecursively());
    m_p->SetSequence("PORT(1)\nOPEN\nEND");
    m_p->Frame().ExecuteCommand(cmd::Run);
    // There is no wait before this check: the refusal has to be settled when ExecuteCommand
    // returns.
    QVERIFY(!m_p->Frame().Engine().IsRunning());
    QCOMPARE(m_p->prompts.boxes.size(), size_t{1});
    QVERIFY2(m_p->prompts.boxes[0].text.contains(U("を作れません")),
             qPrintable(m_p->prompts.boxes[0].text));
    // The system's reason in Japanese, as everywhere in the program.
    QVERIFY2(m_p->prompts.boxes[0].text.contains(U("ファイルまたはディレクトリがありません。")),
             qPrintable(m_p->prompts.boxes[0].text));
}

void RecordTest::aRunInTheSameSecondKeepsTheEarlierJournal() {
    const QString folder = m_p->Path("journals");
    QVERIFY(QDir().mkpath(folder));
    m_p->prompts.paths.push_back(folder);
    RecordAction()->trigger();
    // Journals of earlier runs under every name the next seconds can give.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // Five names, for now up to four seconds later, leave the run time to start: whichever of
    // these seconds it falls in, its plain name is already taken.
    for (int s = 0; s < 5; ++s) {
        earlier << CRunRecorder::JournalPath(folder, QString(), now.addSecs(s));
        WriteFile(earlier.back(), "earlier run\n");
    }
    m_p->SetSequence("PORT(1)\nOPEN\nEND");
    m_p->Frame().ExecuteCommand(cmd::Run);
    QVERIFY(m_p->WaitStopped());
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
    // The earlier files must keep their content byte for byte, so the run may neither overwrite
    // them nor append to them.
    for (const QString& path : earlier) QCOMPARE(ReadFile(path), QByteArray("earlier run\n"));
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), earlier.size() + 1);
    // The name already taken gets -2 before its extension, as in
    // sequence_20261218-153639-2.journal. One such file shows that the run met exactly one of the
    // five.
    const QStringList numbered = files.filter(QStringLiteral("-2.journal"));
    QCOMPARE(numbered.size(), 1);
    QVERIFY(ReadFile(QDir(folder).filePath(numbered[0])).contains(" OPEN COM1 "));
}

QTEST_MAIN(RecordTest)
#include "RecordTest.moc"
