#pragma once

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

class QTimer;
class QWidget;

namespace bytally {

// Tells a screen reader through an announcement (accessibility::Announce),
// in order. A screen reader speaks only what the window it takes for the
// active one says: what is told while the announcement's window is not
// active (a dialog has just closed, the focus not yet back) waits until it
// has been active kSettleMs, and at most kLongestHoldMs when it stays inactive.
// Orca reads what a notification says only when it comes to its event, which
// can be seconds after a dialog has closed: each announcement keeps its words
// until kAnnouncements later ones have been told, so none is read over.
class HeldAnnouncements {
 public:
  // Orca has heard of the window's activation and its focus by then.
  static constexpr int kSettleMs = 250;
  static constexpr int kLongestHoldMs = 1500;
  static constexpr std::size_t kAnnouncements = 4;

  // Makes the announcements (accessibility::MakeAnnouncement) in window.
  explicit HeldAnnouncements(QWidget* window);

  void Tell(const QString& title, const QString& text);
  // The window has become the active one: what waited is told now.
  void WindowActivated();

 private:
  void TellHeld();

  QWidget* window_;
  std::array<QWidget*, kAnnouncements> announcements_{};
  std::size_t next_ = 0;
  QTimer* release_;
  QElapsedTimer activeSince_;
  std::vector<std::pair<QString, QString>> held_;
};

}  // namespace bytally
