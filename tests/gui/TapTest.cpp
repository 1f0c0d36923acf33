// The tap in the desktop program: ｵﾌﾟｼｮﾝ → タップ... asks for A, B, the
// journal and the faults in a dialog filled in with the keys, then passes a
// program's bytes through the loopback into the send and receive windows as
// they happen; choosing the item again stops it, and the journal holds both
// ports. A fault that does not read keeps the dialog open with a box naming it.
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "GuiTestSupport.h"
#include "exec/SeqEngine.h"
#include "ui/QtText.h"

using namespace pelnor;
using namespace pelnor::test;

class TapTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void aProgramsBytesPassThroughAndShowInTheWindows();
    void aFaultThatDoesNotReadIsNamedAndTheDialogStays();
    void closingTheProgramEndsARunningTap();

  private:
    QAction* TapAction() {
        for (QAction* menu : m_p->Frame().menuBar()->actions())
            if (menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == U("タップ(&A)...")) return a;
        return nullptr;
    }
    // Fills the dialog's fields as a user does (tab order: A, B, journal,
    // browse, faults, seed) and presses the start button.
    void FillDialogOnceShown(const QStringList& values, bool* pStillOpen) {
        QTimer::singleShot(50, this, [values, pStillOpen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const auto fields = dialog->findChildren<QLineEdit*>();
            auto* faults = dialog->findChild<QPlainTextEdit*>();
            QVERIFY(fields.size() == 4 && faults);
            QWidget* targets[] = {fields[0], fields[1], fields[2], faults, fields[3]};
            for (int i = 0; i < 5; ++i) {
                QWidget* w = targets[i];
                w->setFocus();
                QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(w, Qt::Key_Delete);
                const QStringList lines = values[i].split('\n');
                for (int k = 0; k < lines.size(); ++k) {
                    if (k) QTest::keyClick(w, Qt::Key_Return);
                    QTest::keyClicks(w, lines[k]);
                }
            }
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == U("開始")) QTest::mouseClick(b, Qt::LeftButton);
            *pStillOpen = dialog->isVisible();
            if (dialog->isVisible()) dialog->reject();
        });
    }
    static bool Shows(CMonitorText& monitor, const char* text) {
        for (int i = 0; i < monitor.LineCount(); ++i)
            if (std::string(monitor.Line(i)).find(text) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<Program> m_p;
};

void TapTest::init() {
    m_p.reset();
    m_p = std::make_unique<Program>();
    QVERIFY(m_p->Start());
}

void TapTest::aProgramsBytesPassThroughAndShowInTheWindows() {
    QAction* action = TapAction();
    QVERIFY(action);
    const QString link = m_p->Path("ttyAPP"), journal = m_p->Path("tap.journal");
    bool bStillOpen = true;
    FillDialogOnceShown({"pty:" + link, "loop", journal, "a>b:dup@1", "5"}, &bStillOpen);
    action->trigger();
    QVERIFY(!bStillOpen);
    QVERIFY(action->isChecked());
    QVERIFY(QFileInfo(link).isSymLink());

    const int program = ::open(link.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(program >= 0);
    QCOMPARE(::write(program, "HI", 2), 2);
    CSeqEngine& engine = m_p->Frame().Engine();
    // A to B in the send window as the program sent it, B to A with the fault's copy.
    const bool bShown = QTest::qWaitFor(
        [&] { return Shows(engine.RecvMonitor(), "0x48(H)     0x48(H)     0x49(I)"); });
    QVERIFY2(bShown,
             qPrintable(FromCp932(engine.LogMonitor().Text() + "|" + engine.SendMonitor().Text() +
                                  "|" + engine.RecvMonitor().Text())
                            .replace("\r\n", " / ")));
    QVERIFY(Shows(engine.SendMonitor(), "0x48(H)     0x49(I)"));
    QVERIFY(Shows(engine.LogMonitor(), cp932::FromUtf8("【障害】a>b dup byte 1 (48)").c_str()));
    char got[8] = {};
    QVERIFY(QTest::qWaitFor([&] { return ::read(program, got, sizeof got) > 0; }));
    ::close(program);

    action->trigger();  // stops it
    QVERIFY(!action->isChecked());
    QVERIFY(!QFileInfo(link).exists() && !QFileInfo(link).isSymLink());
    const QString text = QString::fromUtf8(ReadFile(journal));
    QVERIFY2(text.contains(" COM1 RX 48 49\n") && text.contains(" COM2 TX 48 48 49\n") &&
                 text.contains(" COM2 NOTE fault: a>b dup byte 1 (48)\n") &&
                 text.endsWith(" COM2 CLOSE COM2\n"),
             qPrintable(text));
    QVERIFY(m_p->prompts.boxes.empty());
}

void TapTest::aFaultThatDoesNotReadIsNamedAndTheDialogStays() {
    bool bStillOpen = false;
    FillDialogOnceShown({"pty:" + m_p->Path("ttyAPP"), "loop", "", "a>b:drop@1\nb>a:smash@2", ""},
                        &bStillOpen);
    TapAction()->trigger();
    QVERIFY(bStillOpen);
    QVERIFY(!TapAction()->isChecked());
    QCOMPARE(m_p->prompts.boxes.size(), size_t{1});
    QVERIFY2(m_p->prompts.boxes[0].text.contains(U("障害の 2 行目")) &&
                 m_p->prompts.boxes[0].text.contains("'smash'"),
             qPrintable(m_p->prompts.boxes[0].text));
    QVERIFY(!QFileInfo(m_p->Path("ttyAPP")).isSymLink());
}

void TapTest::closingTheProgramEndsARunningTap() {
    const QString link = m_p->Path("ttyAPP");
    bool bStillOpen = true;
    FillDialogOnceShown({"pty:" + link, "loop", m_p->Path("tap.journal"), "", ""}, &bStillOpen);
    TapAction()->trigger();
    QVERIFY(TapAction()->isChecked());
    QVERIFY(QFileInfo(link).isSymLink());
    const QString journal = m_p->Path("tap.journal");
    m_p->app.reset();
    QVERIFY(!QFileInfo(link).isSymLink());
    const QString text = QString::fromUtf8(ReadFile(journal));
    QVERIFY2(text.endsWith(" COM2 CLOSE COM2\n"), qPrintable(text));
}

QTEST_MAIN(TapTest)
#include "TapTest.moc"
