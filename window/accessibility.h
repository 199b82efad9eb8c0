#pragma once

#include <QPoint>

class QString;
class QWidget;

namespace bytally::accessibility {

// Gives Form1's result label and its announcement their interfaces for
// screen readers; once per program, before the window is shown.
void Install();

// Opens widget's menu of its actions at the point at (widget coordinates),
// from the event loop, so a caller on the accessibility bus gets its answer
// at once. From the keyboard the menu starts on its first item.
void PopUpMenu(QWidget* widget, QPoint at, bool fromKeyboard);
// The same below the widget's centre, as the Menu key opens it.
void PopUpMenuFromKeyboard(QWidget* widget);

// An invisible notification beside the result label: each call tells a
// screen reader "title. text" as it appears.
QWidget* MakeAnnouncement(QWidget* parent);
void Announce(QWidget* announcement, const QString& title, const QString& text);

}  // namespace bytally::accessibility
