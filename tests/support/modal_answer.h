#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace bytally::testing {

// Answers the next modal dialog of type T from the event loop, so a test can
// click a button that opens one without blocking on it. When no such dialog
// shows within the wait, every modal dialog then open is closed so the test
// goes on instead of hanging, and Answered() stays false.
class ModalAnswer {
 public:
  template <typename T>
  static std::shared_ptr<ModalAnswer> Next(std::function<void(T*)> answer, int waitMs = 5000) {
    auto state = std::make_shared<ModalAnswer>();
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<T*>(modal); dialog && dialog->isVisible()) {
        timer->deleteLater();
        timer->stop();
        state->answered_ = true;
        answer(dialog);
      } else if (clock->elapsed() > waitMs) {
        if (auto* stray = qobject_cast<QDialog*>(modal)) {
          stray->reject();
        } else {
          timer->deleteLater();
          timer->stop();
        }
      }
    });
    timer->start(10);
    return state;
  }

  bool Answered() const { return answered_; }

 private:
  bool answered_ = false;
};

}  // namespace bytally::testing
