#include "window/form1.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "check/check_texts.h"
#include "check/sum_compare.h"
#include "window/message_box.h"
#include "window/form1_style.h"

namespace bytally {
namespace {

constexpr int kCheckIntervalMs = 100;

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// The one local file a drop carries, or empty text when it carries several,
// a folder or anything else.
QString DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return {};
  QString path = url.toLocalFile();
  return QFileInfo(path).isFile() ? path : QString();
}

template <typename Control>
Control* MakeControl(QWidget* parent, const char* name, const QRect& rect) {
  auto* control = new Control(parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(rect);
  return control;
}

}  // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      CommonDialog1(this) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Bytally V" BYTALLY_VERSION));
  setWindowIcon(QIcon(QStringLiteral(":/bytally.png")));
  setFixedSize(form1_style::kClientWidth, form1_style::kClientHeight);
  form1_style::StyleForm(*this);

  // Created in tab order: focus goes from Command1 to Command2.
  Command1 = MakeControl<QPushButton>(this, "Command1", form1_style::kCommand1Rect);
  Command1->setText(QStringLiteral("打开文件"));
  Label1 = MakeControl<QLabel>(this, "Label1", form1_style::kLabel1Rect);
  Label1->setText(QStringLiteral("CHECK SUM"));
  Label1->setToolTip(QStringLiteral("技术支持：support@bytally.example"));
  form1_style::StyleHeading(*Label1);
  Command2 = MakeControl<QPushButton>(this, "Command2", form1_style::kCommand2Rect);
  Command2->setText(QStringLiteral("保存结果"));
  Label3 = MakeControl<QLabel>(this, "Label3", form1_style::kLabel3Rect);
  form1_style::StyleResult(*Label3);
  for (QPushButton* button : {Command1, Command2}) button->setAutoDefault(true);

  auto* copy = new QAction(QStringLiteral("复制"), Label3);
  copy->setObjectName(QStringLiteral("CopyResult"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WindowShortcut);
  connect(copy, &QAction::triggered, this, [this] { CopyResult(); });
  Label3->addAction(copy);
  compare_ = new QAction(QStringLiteral("与剪贴板比较"), Label3);
  compare_->setObjectName(QStringLiteral("CompareWithClipboard"));
  compare_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  compare_->setShortcutContext(Qt::WindowShortcut);
  compare_->setEnabled(false);
  connect(compare_, &QAction::triggered, this, [this] { CompareWithClipboard(); });
  Label3->addAction(compare_);
  Label3->setContextMenuPolicy(Qt::ActionsContextMenu);
  setAcceptDrops(true);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kCheckIntervalMs);
  // A coarse timer may fire up to 5 % early; the file is read no sooner than the interval.
  Timer1->setTimerType(Qt::PreciseTimer);

  workflow_ = std::make_unique<CheckWorkflow>(MakeCheckView());
  connect(Command1, &QPushButton::clicked, this, [this] { workflow_->OpenFileCommand(); });
  connect(Timer1, &QTimer::timeout, this, [this] { workflow_->CheckTimerTick(); });
  connect(Command2, &QPushButton::clicked, this, [this] { workflow_->SaveResultCommand(); });
  Command1->setFocus();
}

Form1::~Form1() = default;

CheckView Form1::MakeCheckView() {
  return CheckView{
      [this](const std::u16string& filter) { return Ask(false, filter); },
      [this](const std::u16string& filter) { return Ask(true, filter); },
      [this](const std::u16string& text) {
        Label3->setText(Q(text));
        compare_->setEnabled(IsSumText(text));
      },
      [this] { return Label3->text().toStdU16String(); },
      [this] { Timer1->start(); },
      [this] { Timer1->stop(); },
      [this](const std::u16string& prompt, const std::u16string& title) { ShowBox(prompt, title); },
  };
}

std::u16string Form1::Ask(bool save, const std::u16string& filter) {
  CommonDialog1.Filter = Q(filter);
  if (save) {
    CommonDialog1.ShowSave();
  } else {
    CommonDialog1.ShowOpen();
  }
  // Qt's dialog gives "C:/dir/a.bin" on Windows; users and records expect "C:\\dir\\a.bin".
  std::u16string answer = QDir::toNativeSeparators(CommonDialog1.FileName).toStdU16String();
  // The dialog object remembers its file name; every showing starts empty.
  if (!answer.empty()) CommonDialog1.FileName.clear();
  return answer;
}

void Form1::CopyResult() {
  if (!Label3->text().isEmpty()) QGuiApplication::clipboard()->setText(Label3->text());
}

void Form1::CompareWithClipboard() {
  std::u16string shown = Label3->text().toStdU16String();
  if (!IsSumText(shown)) return;
  std::u16string given = QGuiApplication::clipboard()->text().toStdU16String();
  ShowBox(ComparisonPrompt(bytally::CompareWithClipboard(given, shown), shown), texts::kCompareTitle);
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

void Form1::ShowBox(const std::u16string& prompt, const std::u16string& title) {
  message_box::Show(this, Q(prompt), Q(title));
}

}  // namespace bytally
