#include "window/message_box.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QShortcut>
#include <QSpacerItem>

#include <algorithm>

namespace bytally::message_box {
namespace {

const QString kRule = QString(27, QLatin1Char('-'));
// Window managers cut a title they have no room for ("错误" became "···" on a
// narrow box): room for the title beside the frame's icon and buttons.
constexpr int kMinimumWidth = 280;
constexpr int kFrameAllowance = 200;

}  // namespace

QString ClipboardText(const QString& title, const QString& prompt, const QStringList& buttons) {
  QString text;
  for (const QString& part : {title, prompt, buttons.join(QStringLiteral("   ")) + QStringLiteral("   ")}) {
    text += kRule + QLatin1Char('\n') + part + QLatin1Char('\n');
  }
  return text + kRule + QLatin1Char('\n');
}

void Show(QWidget* parent, const QString& prompt, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, title, prompt, QMessageBox::Ok, parent);
  // Paths are text: "<b>" in a file name must not turn bold.
  box.setTextFormat(Qt::PlainText);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    int width = std::max(kMinimumWidth, box.fontMetrics().horizontalAdvance(title) + kFrameAllowance);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  // Qt copies a box's text on Windows only.
  auto* copy = new QShortcut(QKeySequence::Copy, &box);
  QObject::connect(copy, &QShortcut::activated, &box, [&box] {
    QStringList buttons;
    for (QAbstractButton* button : box.buttons()) buttons << button->text().remove(QLatin1Char('&'));
    QGuiApplication::clipboard()->setText(ClipboardText(box.windowTitle(), box.text(), buttons));
  });
  box.exec();
}

}  // namespace bytally::message_box
