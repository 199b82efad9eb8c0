#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include "form/form1_description.h"

class QWidget;

// Form1's description in Qt's terms. Qt lays out in device-independent
// pixels and scales them to the screen itself, so every figure is taken at 96 dpi.
namespace bytally::form1_style {

QString Q(std::u16string_view text);
QSize ClientSize();
QRect Geometry(const form1::Control& control);
// The face, its English name, then the installed families that cover
// Simplified Chinese (the GB2312 repertoire), so every caption is drawn
// where the Windows faces are missing.
QFont FontOf(const form1::Font& font);
// An own colour, or the system's from the application palette; an invalid
// colour for one the toolkit chooses.
QColor ColourOf(const form1::Colour& colour);

void StyleForm(QWidget& form);
// Object name, geometry, font, colours, alignment and border of one control.
void StyleControl(QWidget& widget, const form1::Control& control);

}  // namespace bytally::form1_style
