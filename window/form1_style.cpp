#include "window/form1_style.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace bytally::form1_style {
namespace {

const QColor kDarkGreen(0, 128, 0);
const QColor kResultRed(255, 0, 0);

// The faces of the layout, then the installed families that cover Simplified
// Chinese (the GB2312 repertoire), so every caption is drawn where the
// Windows faces are missing.
QFont Font(QStringList families, int points, bool bold) {
  for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
    if (!families.contains(family)) families << family;
  }
  QFont font;
  font.setFamilies(families);
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

QFont FormFont() { return Font({"新宋体", "NSimSun"}, 9, false); }

QFont HeadingFont() { return Font({"宋体", "SimSun"}, 9, false); }

QFont ResultFont() { return Font({"MS Sans Serif", "Microsoft Sans Serif"}, 12, true); }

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
