#include "window/form1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <type_traits>
#include <utility>

#include "window/accessibility.h"
#include "window/form1_style.h"
#include "window/launcher_progress.h"
#include "window/message_box.h"

namespace bytally {
namespace {

using form1_style::Q;

// The one local name a drop carries, or empty text when it carries several,
// a name that is not there or anything else. What it names is the
// workflow's to judge (a folder is refused there, with a message).
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return {};
  QString path = url.toLocalFile();
  return QFileInfo::exists(path) ? path : QString();
}

template <typename Widget>
Widget* MakeControl(QWidget* parent, const form1::Control& control) {
  auto* widget = new Widget(parent);
  form1_style::StyleControl(*widget, control);
  if constexpr (std::is_same_v<Widget, QPushButton>) {
    widget->setText(Q(control.Caption));
    // Enter clicks the button that has the focus, as in a dialog.
    widget->setAutoDefault(true);
  }
  return widget;
}

// The icon's pixels as they are, 48 px RGBA (assets/bytally-48.rgba, made
// from bytally.png): a reader of the PNG loads every image plugin (GIF,
// ICO, JPEG) to ask it first, a sixth of the window's start.
constexpr int kIconSide = 48;
constexpr int kBytesPerPixel = 4;

QIcon ProgramIcon() {
  QFile file(QStringLiteral(":/bytally-48.rgba"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray pixels = file.readAll();
  if (pixels.size() != kIconSide * kIconSide * kBytesPerPixel) return {};
  const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), kIconSide, kIconSide, QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(image));
}

QKeySequence KeysOf(const form1::Shortcut& keys) {
  if (keys.Key == 0) return {};
  Qt::KeyboardModifiers modifiers;
  if (keys.Ctrl) modifiers |= Qt::ControlModifier;
  if (keys.Shift) modifiers |= Qt::ShiftModifier;
  // Qt::Key_A to Qt::Key_Z are the letters' own codes.
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(keys.Key)));
}

}  // namespace

Form1::Form1(QWidget* parent, Fonts fonts)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      CommonDialog1(this) {
  setObjectName(QStringLiteral("Form1"));
  accessibility::Install();
  setWindowTitle(Q(form1::kCaption));
  setWindowIcon(ProgramIcon());
  form1_style::StyleForm(*this);

  // Created in tab order.
  Command1 = MakeControl<QPushButton>(this, form1::kCommand1);
  Label1 = MakeControl<QLabel>(this, form1::kLabel1);
  Label1->setToolTip(Q(form1::kLabel1ToolTip));
  Command2 = MakeControl<QPushButton>(this, form1::kCommand2);
  Label3 = MakeControl<QLabel>(this, form1::kLabel3);
  // A screen reader names the result by the label above it.
  Label1->setBuddy(Label3);
  announcements_ = std::make_unique<HeldAnnouncements>(this);
  setAcceptDrops(true);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(form1::kCheckIntervalMs);
  // A coarse timer may fire up to 5 % early; the file is read no sooner than the interval.
  Timer1->setTimerType(Qt::PreciseTimer);
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(kProgressIntervalMs);

  workflow_ = std::make_unique<CheckWorkflow>(MakeCheckView());
  for (const form1::MenuItem* item : form1::kResultMenu) resultMenu_.emplace_back(AddResultMenuItem(*item), item);
  // The mouse's menu is the keyboard's, kept between showings.
  Label3->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Label3, &QWidget::customContextMenuRequested, Label3,
          [this](QPoint at) { accessibility::PopUpMenu(Label3, at, false); });
  // The menu from the keyboard too, as everywhere on the desktop.
  for (QKeySequence keys : {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    auto* menuKey = new QShortcut(keys, Label3, nullptr, nullptr, Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, Label3, [this] { accessibility::PopUpMenuFromKeyboard(Label3); });
  }
  UpdateResultMenu(workflow_->Shown());
  // Each button runs the command the description binds it to.
  for (auto [button, control] : {std::pair{Command1, &form1::kCommand1}, std::pair{Command2, &form1::kCommand2}}) {
    connect(button, &QPushButton::clicked, this, [this, click = control->Click] { (workflow_.get()->*click)(); });
  }
  connect(Timer1, &QTimer::timeout, this, [this] { workflow_->CheckTimerTick(); });
  connect(progressTimer_, &QTimer::timeout, this, [this] { workflow_->ProgressTimerTick(); });
  Command1->setFocus();
  if (fonts == Fonts::WhenBuilt) StyleFonts();
}

Form1::~Form1() = default;

void Form1::StyleFonts() {
  form1_style::StyleFormFont(*this);
  for (auto [control, description] : {std::pair<QWidget*, const form1::Control*>{Command1, &form1::kCommand1},
                                      {Label1, &form1::kLabel1},
                                      {Command2, &form1::kCommand2},
                                      {Label3, &form1::kLabel3}}) {
    form1_style::StyleControlFont(*control, *description);
  }
}

QAction* Form1::AddResultMenuItem(const form1::MenuItem& item) {
  auto* action = new QAction(Q(item.Caption), Label3);
  action->setObjectName(form1_style::NameOf(item.Name));
  action->setShortcut(KeysOf(item.Keys));
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, [this, command = item.Command] { (workflow_.get()->*command)(); });
  Label3->addAction(action);
  return action;
}

// Greyed where there is nothing in what is shown for an item to work on.
void Form1::UpdateResultMenu(const ShownResult& shown) {
  for (auto& [action, item] : resultMenu_) action->setEnabled(item->Available(shown));
}

CheckView Form1::MakeCheckView() {
  return CheckView{
      .AskFileToCheck = [this](const std::u16string& filter) { return Ask(false, filter); },
      .AskReportFile = [this](const std::u16string& filter) { return Ask(true, filter); },
      .SetResultText = [this](const std::u16string& text) { Label3->setText(Q(text)); },
      .ResultChanged = [this](const ShownResult& shown) { UpdateResultMenu(shown); },
      .ArmCheckTimer = [this] { Timer1->start(); },
      .DisarmCheckTimer = [this] { Timer1->stop(); },
      .ShowErrorBox = [this](const std::u16string& prompt, const std::u16string& title) { ShowBox(prompt, title); },
      // Qt's copy says nothing of its outcome; reading it back shows whether the clipboard took it.
      .SetClipboardText =
          [](const std::u16string& text) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->setText(Q(text));
            return clipboard->text() == Q(text);
          },
      .GetClipboardText = [] { return QGuiApplication::clipboard()->text().toStdU16String(); },
      // The result is told under the label that names it ("CHECK SUM"); a command done, by itself.
      .Announce =
          [this](CheckView::Announced about, const std::u16string& text) {
            if (about == CheckView::Announced::Result) {
              announcements_->Tell(Label1->text(), Q(text));
            } else {
              announcements_->Tell(Q(text), {});
            }
          },
      // Qt drops what is still queued for a window that is gone.
      .PostToWindowThread =
          [this](std::function<void()> then) {
            QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
          },
      .ArmProgressTimer = [this] { progressTimer_->start(); },
      .DisarmProgressTimer = [this] { progressTimer_->stop(); },
      .ShowProgress = [](std::optional<double> part) { launcher_progress::Show(part); },
  };
}

std::u16string Form1::Ask(bool save, const std::u16string& filter) {
  CommonDialog1.Filter = Q(filter);
  QWidget* focused = focusWidget();
  if (save) {
    CommonDialog1.ShowSave();
  } else {
    CommonDialog1.ShowOpen();
  }
  TakeFocusBack(focused);
  std::u16string answer = QDir::toNativeSeparators(CommonDialog1.FileName).toStdU16String();
  // The dialog object remembers its file name; every showing starts empty.
  if (!answer.empty()) CommonDialog1.FileName.clear();
  return answer;
}

void Form1::OpenWith(const QString& path) {
  workflow_->DropFileCommand(QDir::toNativeSeparators(path).toStdU16String());
}

void Form1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void Form1::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
  QString path = DroppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  workflow_->DropFileCommand(QDir::toNativeSeparators(path).toStdU16String());
}

// Back from a dialog: what was told while it closed is heard now.
void Form1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) announcements_->WindowActivated();
  QWidget::changeEvent(event);
}

void Form1::ShowBox(const std::u16string& prompt, const std::u16string& title) {
  QWidget* focused = focusWidget();
  message_box::Show(this, Q(prompt), Q(title));
  TakeFocusBack(focused);
}

// A dialog or box has closed. Qt 6.4 can come out of it with the focus on
// this window as the platform sees it but no active window of its own
// (after Enter in the open dialog's completion list it mostly does): keys
// still arrive, yet a screen reader is told of no window and no focus and
// says nothing. The window asks for the focus back, takes up the platform's
// answer where Qt dropped it, and gives it to the control that had it.
void Form1::TakeFocusBack(QWidget* control) {
  activateWindow();
  if (QApplication::activeWindow() == nullptr && QGuiApplication::focusWindow() == windowHandle()) {
    QApplication::setActiveWindow(this);
  }
  if (control != nullptr) control->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace bytally
