// What the desktop tests share: answers for message boxes and file dialogs,
// and a started program over a profile of its own in a temporary folder.
#pragma once

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/PelnorApp.h"
#include "dialogs/DesktopSettings.h"
#include "dialogs/StartupWindow.h"
#include "doc/ChildFrame.h"
#include "doc/DataView.h"
#include "doc/Doc.h"
#include "doc/NewView.h"
#include "doc/SeqEditView.h"
#include "doc/WindowRegistry.h"
#include "exec/SeqEngine.h"
#include "seq/SeqCompiler.h"
#include "ui/UiPrompts.h"

namespace pelnor::test {

// Records every message box and file dialog and answers them in turn; once
// the queued answers run out, boxes get nDefaultAnswer and dialogs cancel.
struct Prompts {
    std::vector<MessageBoxRequest> boxes;
    std::deque<int> answers;
    int nDefaultAnswer = IDNO;
    std::vector<FileDialogRequest> dialogs;
    std::deque<QString> paths;
    // Runs as each box closes (to do what a real box does to the focus).
    std::function<void()> onBoxClosed;

    Prompts() { Install(); }
    // Answers the boxes and dialogs from here on (again, after RealBoxes).
    void Install() {
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            if (onBoxClosed) onBoxClosed();
            if (answers.empty() && !r.choices.isEmpty()) return r.nEscapeChoice;
            if (answers.empty()) return r.buttons == PromptButtons::Ok ? IDOK : nDefaultAnswer;
            const int n = answers.front();
            answers.pop_front();
            return n;
        });
        SetFileDialogHandler([this](const FileDialogRequest& r) {
            dialogs.push_back(r);
            if (paths.empty()) return QString();
            QString p = paths.front();
            paths.pop_front();
            return p;
        });
    }
    ~Prompts() {
        SetMessageBoxHandler({});
        SetFileDialogHandler({});
    }
    QStringList Texts() const {
        QStringList list;
        for (const auto& b : boxes) list << b.text;
        return list;
    }
};

// Real message boxes, answered as a user answers them: each box that shows
// takes the next answer (a key pressed on it, or a click on the button of a
// text); its text is kept. Once the answers run out a box is left alone, so a
// test that expects none should see none in texts.
struct RealBoxes {
    QStringList texts;
    QStringList buttons;  // the button texts of each box, joined by "|"
    std::deque<std::function<void(QMessageBox*)>> answers;
    QTimer poll;
    Prompts& prompts;

    explicit RealBoxes(Prompts& p) : prompts(p) {
        SetMessageBoxHandler({});
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool()) return;
            box->setProperty("answered", true);
            texts << box->text();
            QStringList names;
            for (QAbstractButton* b : box->buttons()) names << b->text();
            buttons << names.join('|');
            if (answers.empty()) return;
            auto answer = std::move(answers.front());
            answers.pop_front();
            answer(box);
        });
        poll.start();
    }
    ~RealBoxes() { prompts.Install(); }
    // Answers: Enter (the default button), Esc, a click on a button by its text.
    static std::function<void(QMessageBox*)> Enter() {
        return [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); };
    }
    static std::function<void(QMessageBox*)> Escape() {
        return [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
    }
    static std::function<void(QMessageBox*)> Click(const QString& text) {
        return [text](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == text) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            QTest::keyClick(box, Qt::Key_Escape);  // no such button: the test fails on the text
        };
    }
};

// The window registry of the running program, found through its main frame.
inline CWindowRegistry& Windows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pFrame = qobject_cast<CMainFrame*>(w)) return pFrame->Windows();
    static CWindowRegistry none;  // no program: every window is null
    return none;
}

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// A started program. The profile maps COM1 to the loopback device.
struct Program {
    QTemporaryDir dir;
    Prompts prompts;
    std::unique_ptr<CPelnorApp> app;
    QByteArray profileText = "[通信ポート]\nCOM1=loop\n[システム環境]\nComp=0\n";

    QString Path(const QString& name) const { return dir.filePath(name); }

    bool Start(const QStringList& args = {}) {
        WriteFile(Path("Pelnor.ini"), profileText);
        app = std::make_unique<CPelnorApp>(QStringList{"pelnor"} + args,
                                           Path("Pelnor.ini").toStdString());
        const bool bOk = app->InitInstance();
        AllowStartupWindow(false);
        CloseStartupWindow();
        if (bOk && app->MainFrame()) {
            app->MainFrame()->activateWindow();
            QApplication::setActiveWindow(app->MainFrame());
            if (Windows().SeqView()) Windows().SeqView()->setFocus();
        }
        return bOk;
    }
    ~Program() {
        if (app && app->MainFrame()) {
            TheDesktopSettings().autoRun.bAutoRun = false;
            TheDesktopSettings().autoRun.autoEnd = AutoEndState::Off;
            prompts.nDefaultAnswer = IDNO;
            if (Frame().Engine().IsRunning()) Frame().ExecuteCommand(3786);
        }
        app.reset();
    }
    CMainFrame& Frame() { return *app->MainFrame(); }
    // Types a sequence into the sequence window.
    void SetSequence(const QString& text) {
        Windows().SeqView()->setPlainText(text);
        Windows().SeqView()->document()->setModified(true);  // as typing it would
        Windows().SeqView()->setFocus();
    }
    bool WaitStopped(int nMs = 5000) {
        return QTest::qWaitFor([this] { return !Frame().Engine().IsRunning(); }, nMs);
    }
};

}  // namespace pelnor::test
