#include "window/accessibility.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTimer>

#include "form/form1_description.h"
#include "window/form1_style.h"

namespace bytally::accessibility {
namespace {

constexpr char kAnnouncementName[] = "Announcement";
constexpr char kMenuName[] = "ActionsMenu";

// The result label as a screen reader sees it: static text whose name is
// what it shows, read through the text interface like any text, labelled by
// Label1, with its menu's items as actions ("复制", "与剪贴板比较").
class ResultLabel : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ResultLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && Label()->accessibleName().isEmpty()) return Label()->text();
    return QAccessibleWidget::text(t);
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    names << showMenuAction();
    for (const QAction* item : Label()->actions()) {
      if (item->isEnabled()) names << item->text();
    }
    return names;
  }

  void doAction(const QString& name) override {
    if (name == showMenuAction()) {
      PopUpMenuFromKeyboard(Label());
      return;
    }
    if (QAction* item = Item(name)) {
      // From the event loop: an item may open a box, and the caller on the
      // bus waits for its answer until this returns.
      QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  QStringList keyBindingsForAction(const QString& name) const override {
    if (QAction* item = Item(name)) {
      if (item->shortcut().isEmpty()) return {};
      return {item->shortcut().toString(QKeySequence::NativeText)};
    }
    return QAccessibleWidget::keyBindingsForAction(name);
  }

  // One line of plain text: offsets are its characters.
  QString text(int start, int end) const override { return Text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Text().size()); }
  int cursorPosition() const override {
    return Label()->hasSelectedText() ? Label()->selectionStart() + static_cast<int>(Label()->selectedText().size())
                                      : 0;
  }
  void setCursorPosition(int position) override { Label()->setSelection(position, 0); }
  int selectionCount() const override { return Label()->hasSelectedText() ? 1 : 0; }
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Label()->hasSelectedText()) return;
    *start = Label()->selectionStart();
    *end = *start + static_cast<int>(Label()->selectedText().size());
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { Label()->setSelection(0, 0); }
  void setSelection(int, int start, int end) override { Label()->setSelection(start, end - start); }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return Piece(offset, type, start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    if (type != QAccessible::CharBoundary || offset <= 0) return None(start, end);
    return Piece(offset - 1, type, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    if (type != QAccessible::CharBoundary || offset + 1 >= characterCount()) return None(start, end);
    return Piece(offset + 1, type, start, end);
  }
  QRect characterRect(int offset) const override {
    if (offset < 0 || offset >= characterCount()) return {};
    const QFontMetrics metrics(Label()->font());
    const QRect box = TextBox(metrics);
    const int left = box.left() + metrics.horizontalAdvance(Text().left(offset));
    const QRect glyph(left, box.top(), metrics.horizontalAdvance(Text().at(offset)), box.height());
    return QRect(Label()->mapToGlobal(glyph.topLeft()), glyph.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    for (int i = 0; i < characterCount(); ++i) {
      if (characterRect(i).contains(point)) return i;
    }
    return -1;
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  QLabel* Label() const { return static_cast<QLabel*>(widget()); }
  QString Text() const { return Label()->text(); }
  QAction* Item(const QString& name) const {
    for (QAction* item : Label()->actions()) {
      if (item->text() == name && item->isEnabled()) return item;
    }
    return nullptr;
  }
  // Where the label draws its text, in its own coordinates.
  QRect TextBox(const QFontMetrics& metrics) const {
    return QStyle::alignedRect(Label()->layoutDirection(), Label()->alignment(),
                               QSize(metrics.horizontalAdvance(Text()), metrics.height()), Label()->contentsRect());
  }
  QString Piece(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const {
    if (offset < 0 || offset >= characterCount()) return None(start, end);
    if (type == QAccessible::CharBoundary) {
      *start = offset;
      *end = offset + 1;
    } else {
      // A sum or a failure word: one word, one line.
      *start = 0;
      *end = characterCount();
    }
    return text(*start, *end);
  }
  static QString None(int* start, int* end) {
    *start = *end = -1;
    return {};
  }
};

QAccessibleInterface* Interfaces(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (auto* label = qobject_cast<QLabel*>(widget);
      label && label->objectName() == form1_style::NameOf(form1::kLabel3.Name)) {
    return new ResultLabel(label);
  }
  if (widget->objectName() == QLatin1String(kAnnouncementName))
    return new QAccessibleWidget(widget, QAccessible::Notification);
  return nullptr;
}

}  // namespace

void Install() {
  static const bool installed = [] {
    QAccessible::installFactory(Interfaces);
    return true;
  }();
  (void)installed;
}

void PopUpMenu(QWidget* widget, QPoint at, bool fromKeyboard) {
  QTimer::singleShot(0, widget, [widget, at, fromKeyboard] {
    // One menu kept for the widget: a screen reader may still ask about the
    // last one after it has closed.
    auto* menu = widget->findChild<QMenu*>(QLatin1String(kMenuName), Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
      menu = new QMenu(widget);
      menu->setObjectName(QLatin1String(kMenuName));
    }
    menu->clear();
    menu->addActions(widget->actions());
    // Opened from the keyboard, a menu starts on its first item that can be
    // chosen: the arrows and Enter work at once, and a screen reader says it.
    const QList<QAction*> items = widget->actions();
    auto first = std::find_if(items.begin(), items.end(), [](const QAction* item) { return item->isEnabled(); });
    if (fromKeyboard && first != items.end()) menu->setActiveAction(*first);
    menu->exec(widget->mapToGlobal(at));
    // The focus never left the widget as Qt sees it, so Qt tells no one it is
    // back there; a screen reader would stay on the closed menu.
    if (widget->hasFocus()) {
      QAccessibleEvent back(widget, QAccessible::Focus);
      QAccessible::updateAccessibility(&back);
    }
  });
}

void PopUpMenuFromKeyboard(QWidget* widget) { PopUpMenu(widget, QPoint(widget->width() / 2, widget->height()), true); }

QWidget* MakeAnnouncement(QWidget* parent) {
  auto* announcement = new QWidget(parent);
  announcement->setObjectName(QLatin1String(kAnnouncementName));
  // Nothing to see or click: it exists for the screen reader alone.
  announcement->setAttribute(Qt::WA_TransparentForMouseEvents);
  announcement->setFocusPolicy(Qt::NoFocus);
  announcement->setGeometry(0, 0, 0, 0);
  announcement->hide();
  return announcement;
}

// Screen readers speak a notification when it starts showing.
void Announce(QWidget* announcement, const QString& title, const QString& text) {
  announcement->hide();
  announcement->setAccessibleName(title);
  announcement->setAccessibleDescription(text);
  announcement->show();
}

}  // namespace bytally::accessibility
