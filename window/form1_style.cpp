/*
 * Turns the form's description into widget sizes, colours, text and fonts. StyleForm and
 * StyleControl set everything but the fonts and look up no font family; StyleFormFont and
 * StyleControlFont resolve the faces through FontOf, which puts the installed families in order.
 * For a label with a caption, the font step measures the text and width that StyleControl has set,
 * so StyleControl has to run on a control first.
 */
#include "window/form1_style.h"

#include <algorithm>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace bytally::form1_style {

QString Q(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

QString NameOf(std::string_view name) { return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())); }

QSize ClientSize() {
  return QSize(form1::ToPixels(form1::kClientSize.Width, form1::kBaseDpi),
               form1::ToPixels(form1::kClientSize.Height, form1::kBaseDpi));
}

QRect Geometry(const form1::Control& control) {
  form1::PixelRect r = form1::ToPixels(control.Rect, form1::kBaseDpi);
  return QRect(r.Left, r.Top, r.Width, r.Height);
}

// Ranks each name 0, 1 or 2 and sorts by rank: "Noto Sans CJK JP", "Ubuntu" and "WenQuanYi Micro
// Hei" rank 2, 1 and 0, so they come out reversed. A name matching both patterns counts as
// simplified. The sort is stable because FontOf's bold-first order has to survive within a rank.
QStringList SimplifiedChineseFirst(QStringList families) {
  static const QRegularExpression simplified(QStringLiteral("\\b(SC|CN|GB|Simplified)\\b|WenQuanYi|文泉"));
  static const QRegularExpression other(QStringLiteral("\\b(HK|TC|TW|JP|KR|Traditional)\\b"));
  auto rank = [](const QString& family) {
    if (simplified.match(family).hasMatch()) return 0;
    return other.match(family).hasMatch() ? 2 : 1;
  };
  std::stable_sort(families.begin(), families.end(),
                   [&rank](const QString& a, const QString& b) { return rank(a) < rank(b); });
  return families;
}

QFont Fitted(QFont font, const QString& text, int width) {
  constexpr qreal kSmallest = 5;
  // Stops at 5 points or just below even if the text is still too wide: 5.5 goes to 5 and stays
  // there, 5.25 ends at 4.75. A font sized in pixels reports -1 points and comes back unchanged.
  while (font.pointSizeF() > kSmallest && QFontMetricsF(font).horizontalAdvance(text) > width) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
  }
  return font;
}

bool HasOwnBold(const QString& family) {
  const QStringList styles = QFontDatabase::styles(family);
  // A family without styles gives false; a demi-bold face (600) is below Bold (700) and does not
  // count.
  return std::any_of(styles.begin(), styles.end(),
                     [&family](const QString& style) { return QFontDatabase::weight(family, style) >= QFont::Bold; });
}

QFont FontOf(const form1::Font& font) {
  QStringList families{Q(font.Face), Q(font.EnglishFace)};
  QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  if (font.Bold) {
    // Qt draws a made-up bold at a scale of 1 alone: at 125-200 % the sum
    // would be drawn regular. A bold text is drawn from faces with a bold of
    // their own: its Latin letters and digits from the desktop's sans-serif
    // face where that has one, its Chinese from such a family first among
    // those of the same kind.
    if (QString sans = QFontInfo(QFont(QStringLiteral("Sans Serif"))).family(); HasOwnBold(sans)) families << sans;
    // Done before the ranking, which keeps this order within a rank: simplified faces with a bold,
    // simplified ones without, then the next rank split the same way.
    std::stable_partition(chinese.begin(), chinese.end(), HasOwnBold);
  }
  chinese = SimplifiedChineseFirst(chinese);
  for (const QString& family : chinese) {
    if (!families.contains(family)) families << family;
  }
  QFont qtFont;
  qtFont.setFamilies(families);
  qtFont.setPointSize(font.Points);
  qtFont.setBold(font.Bold);
  return qtFont;
}

QColor ColourOf(const form1::Colour& colour) {
  switch (colour.System) {
    case form1::SystemColour::None: return QColor(colour.Own.Red, colour.Own.Green, colour.Own.Blue);
    // Falls out to the invalid colour, which StyleControl takes to mean that the palette's role
    // stays as it is.
    case form1::SystemColour::Toolkit: break;
    case form1::SystemColour::LabelText: return QApplication::palette().color(QPalette::WindowText);
    case form1::SystemColour::ControlFace: return QApplication::palette().color(QPalette::Button);
  }
  return QColor();
}

void StyleForm(QWidget& form) {
  form.setFixedSize(ClientSize());
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, ColourOf(form1::kBackground));
  form.setPalette(palette);
  form.setAutoFillBackground(true);
}

void StyleFormFont(QWidget& form) { form.setFont(FontOf(form1::kFormFont)); }

void StyleControlFont(QWidget& widget, const form1::Control& control) {
  widget.setFont(FontOf(control.TextFont));
  auto* label = qobject_cast<QLabel*>(&widget);
  // A label described without a caption keeps its full size, even if it shows some text by now.
  if (label && !control.Caption.empty()) widget.setFont(Fitted(widget.font(), label->text(), widget.width()));
}

void StyleControl(QWidget& widget, const form1::Control& control) {
  widget.setObjectName(NameOf(control.Name));
  widget.setGeometry(Geometry(control));
  // A label reached by Tab is read and selected from the keyboard. Qt gives
  // such a label a focus policy of its own, so the policy is set after.
  if (auto* label = qobject_cast<QLabel*>(&widget); label && control.TabStop) {
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  }
  widget.setFocusPolicy(control.TabStop ? Qt::StrongFocus : Qt::NoFocus);
  QPalette palette = widget.palette();
  if (QColor text = ColourOf(control.Text); text.isValid()) palette.setColor(QPalette::WindowText, text);
  // Without the fill, a label would let the form's background show through instead of its own
  // colour.
  if (QColor background = ColourOf(control.Background); background.isValid()) {
    palette.setColor(QPalette::Window, background);
    widget.setAutoFillBackground(true);
  }
  widget.setPalette(palette);
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    label->setText(Q(control.Caption));
    label->setAlignment(control.Alignment == form1::TextAlignment::Centre ? Qt::AlignCenter
                                                                          : Qt::AlignLeft | Qt::AlignVCenter);
    if (control.SingleLineBorder) {
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setLineWidth(1);
    }
  }
}

}  // namespace bytally::form1_style
