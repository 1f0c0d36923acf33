// Answers the next modal window of a given type from the event loop, so that
// a test can drive a message box or a font dialog that a command opens.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace pelnor::test {

// While it exists, polls until a modal window of type T is active and then
// runs the answer on it, once.
template <typename T>
class ModalAnswer {
  public:
    explicit ModalAnswer(std::function<void(T*)> answer) : m_answer(std::move(answer)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
                m_timer.stop();
                m_bSeen = true;
                m_answer(window);
            }
        });
        m_timer.start();
    }
    bool Seen() const { return m_bSeen; }

  private:
    std::function<void(T*)> m_answer;
    QTimer m_timer;
    bool m_bSeen = false;
};

}  // namespace pelnor::test
