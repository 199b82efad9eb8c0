#include "window/form1_style.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace bytally::form1_style {
namespace {

const QColor kDarkGreen(0, 128, 0);
const QColor kResultRed(255, 0, 0);

// The Windows fonts first, then CJK-capable and sans fonts of other systems.
const QStringList kSongFallbacks{"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Source Han Sans SC", "PingFang SC",
                                 "Microsoft YaHei"};

QFont Font(QStringList families, int points, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

QFont FormFont() { return Font(QStringList{"新宋体", "NSimSun"} + kSongFallbacks, 9, false); }

QFont HeadingFont() { return Font(QStringList{"宋体", "SimSun"} + kSongFallbacks, 9, false); }

QFont ResultFont() {
  return Font({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "Helvetica", "Arial"}, 12, true);
}

}  // namespace

void StyleForm(QWidget& form) {
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, kDarkGreen);
  form.setPalette(palette);
  form.setAutoFillBackground(true);
  form.setFont(FormFont());
}

void StyleHeading(QLabel& label) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::Window, kDarkGreen);
  palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
  label.setPalette(palette);
  label.setAutoFillBackground(true);
  label.setFont(HeadingFont());
}

void StyleResult(QLabel& label) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  palette.setColor(QPalette::WindowText, kResultRed);
  label.setPalette(palette);
  label.setAutoFillBackground(true);
  label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label.setLineWidth(1);
  label.setAlignment(Qt::AlignCenter);
  label.setFont(ResultFont());
}

}  // namespace bytally::form1_style
