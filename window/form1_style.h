#pragma once

#include <QRect>

class QLabel;
class QWidget;

// The look of Form1: sizes in device-independent pixels (the twips of the
// layout divided by 15), colours and fonts.
namespace bytally::form1_style {

inline constexpr int kClientWidth = 193;
inline constexpr int kClientHeight = 94;
inline constexpr QRect kCommand1Rect{24, 56, 73, 25};
inline constexpr QRect kLabel1Rect{64, 8, 65, 17};
inline constexpr QRect kCommand2Rect{96, 56, 73, 25};
inline constexpr QRect kLabel3Rect{24, 24, 145, 25};

void StyleForm(QWidget& form);
void StyleHeading(QLabel& label);
void StyleResult(QLabel& label);

}  // namespace bytally::form1_style
