// The peer of Bytally's window for window_start_bench: a bare Qt 6 window
// with the same two buttons and two labels, captions, size, title and green,
// and none of the program's own machinery.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "form/form1_description.h"

namespace {

QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

QRect Geometry(const bytally::form1::Control& control) {
  bytally::form1::PixelRect r = bytally::form1::ToPixels(control.Rect, bytally::form1::kBaseDpi);
  return QRect(r.Left, r.Top, r.Width, r.Height);
}

template <typename Widget>
void Place(QWidget& form, const bytally::form1::Control& control) {
  auto* widget = new Widget(Q(control.Caption), &form);
  widget->setGeometry(Geometry(control));
}

}  // namespace

int main(int argc, char* argv[]) {
  namespace form1 = bytally::form1;
  QApplication app(argc, argv);
  QWidget form;
  form.setWindowTitle(Q(form1::kCaption));
  form.setFixedSize(form1::ToPixels(form1::kClientSize.Width, form1::kBaseDpi),
                    form1::ToPixels(form1::kClientSize.Height, form1::kBaseDpi));
  QPalette palette = form.palette();
  const form1::Rgb& green = form1::kBackground.Own;
  palette.setColor(QPalette::Window, QColor(green.Red, green.Green, green.Blue));
  form.setPalette(palette);
  form.setAutoFillBackground(true);
  Place<QPushButton>(form, form1::kCommand1);
  Place<QLabel>(form, form1::kLabel1);
  Place<QPushButton>(form, form1::kCommand2);
  Place<QLabel>(form, form1::kLabel3);
  form.show();
  return app.exec();
}
