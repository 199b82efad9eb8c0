#pragma once

#include <windows.h>

#include <string_view>

#include "form/form1_description.h"

// Form1's description in Win32 terms: pixels at the window's dpi, COLORREFs
// and fonts.
namespace bytally::form1_style {

RECT PixelsAt(const form1::TwipRect& rect, UINT dpi);
// An own colour, or the system's: COLOR_BTNTEXT for label and toolkit text,
// COLOR_BTNFACE for the control face. A toolkit background is the window's.
COLORREF TextColourOf(const form1::Colour& colour);
COLORREF BackgroundColourOf(const form1::Colour& colour);
// The face a font is made in at a dpi: its own, or where that is a bitmap face
// without the size, its scalable counterpart (EnglishFace: Microsoft Sans
// Serif for MS Sans Serif), so that the text keeps its size and weight.
std::u16string_view FaceAt(const form1::Font& font, UINT dpi);
// The font at a dpi; its character set lets Windows substitute a Chinese
// face where the one named is missing.
HFONT MakeFont(const form1::Font& font, UINT dpi);

// The dpi of a window, or of the screen on systems that do not know per-window dpi.
UINT DpiOf(HWND window);
// The outer size of a window with that style whose client area is Form1's at dpi.
SIZE WindowSizeFor(DWORD style, DWORD exStyle, UINT dpi);

}  // namespace bytally::form1_style
