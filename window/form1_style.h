#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <string_view>

#include "form/form1_description.h"

class QWidget;

// Form1's description in Qt's terms. Qt lays out in device-independent
// pixels and scales them to the screen itself, so every figure is taken at 96 dpi.
namespace bytally::form1_style {

QString Q(std::u16string_view text);
// An object name of the description (Latin-1) as Qt text.
QString NameOf(std::string_view name);
QSize ClientSize();
QRect Geometry(const form1::Control& control);
// The face, its English name, then the installed families that cover
// Simplified Chinese (the GB2312 repertoire), so every caption is drawn
// where the Windows faces are missing. A bold font has faces with a bold of
// their own first: the desktop's sans-serif for Latin text, then Chinese ones.
QFont FontOf(const form1::Font& font);
// Chinese families, those made for Simplified Chinese first (Noto Sans CJK
// SC before its HK, TC, JP and KR cuts, whose 等 and 取 differ), in their
// order otherwise.
QStringList SimplifiedChineseFirst(QStringList families);
// Whether the family has a bold face of its own, one Qt need not make up.
bool HasOwnBold(const QString& family);
// The font made smaller, half a point at a time, until text fits width
// pixels: a caption is never cut, whatever face stands in for the Windows one.
QFont Fitted(QFont font, const QString& text, int width);
// An own colour, or the system's from the application palette; an invalid
// colour for one the toolkit chooses.
QColor ColourOf(const form1::Colour& colour);

// Size and colour of the form; its font comes with StyleFormFont.
void StyleForm(QWidget& form);
// Object name, geometry, colours, alignment and border of one control; its
// font comes with StyleControlFont.
void StyleControl(QWidget& widget, const form1::Control& control);
// The fonts, resolved from the installed families: the form's, and a
// control's, a caption's made smaller until it fits (after its text is set).
void StyleFormFont(QWidget& form);
void StyleControlFont(QWidget& widget, const form1::Control& control);

}  // namespace bytally::form1_style
