/*
 * Every message passes through held_: Tell adds it, and TellHeld empties the queue, either at once
 * or when the single-shot timer release_ fires.
 */
#include "window/held_announcements.h"

#include <QTimer>
#include <QWidget>

#include "window/accessibility.h"

namespace bytally {

HeldAnnouncements::HeldAnnouncements(QWidget* window) : window_(window), release_(new QTimer(window)) {
  for (QWidget*& announcement : announcements_) announcement = accessibility::MakeAnnouncement(window);
  release_->setSingleShot(true);
  release_->setTimerType(Qt::PreciseTimer);
  QObject::connect(release_, &QTimer::timeout, window, [this] { TellHeld(); });
}

void HeldAnnouncements::Tell(const QString& title, const QString& text) {
  held_.emplace_back(title, text);
  if (!window_->isActiveWindow()) {
    // A running timer keeps its deadline, so later messages cannot put off the first: told at 0
    // and 1000 ms, both come out at 1500.
    if (!release_->isActive()) release_->start(HeldAnnouncements::kLongestHoldMs);
    return;
  }
  // Active for 100 ms leaves 150 to wait; with no activation seen yet, nothing.
  const qint64 settling = activeSince_.isValid() ? kSettleMs - activeSince_.elapsed() : 0;
  if (settling > 0) {
    release_->start(static_cast<int>(settling));
  } else {
    TellHeld();
  }
}

void HeldAnnouncements::WindowActivated() {
  activeSince_.start();
  if (!held_.empty()) release_->start(kSettleMs);
}

void HeldAnnouncements::TellHeld() {
  release_->stop();
  std::vector<std::pair<QString, QString>> told;
  // Emptied before the loop, so a message told meanwhile would join a fresh queue.
  told.swap(held_);
  for (const auto& [title, text] : told) {
    accessibility::Announce(announcements_[next_], title, text);
    next_ = (next_ + 1) % kAnnouncements;
  }
}

}  // namespace bytally
