#pragma once

#include <windows.h>

// The look of Form1 on Win32: positions in pixels at 96 dpi (the twips of the
// layout divided by 15), scaled to the window's dpi; colours and fonts.
namespace bytally::form1_layout {

inline constexpr int kBaseDpi = 96;
inline constexpr SIZE kClientSize{193, 94};
inline constexpr RECT kCommand1Rect{24, 56, 24 + 73, 56 + 25};
inline constexpr RECT kLabel1Rect{64, 8, 64 + 65, 8 + 17};
inline constexpr RECT kCommand2Rect{96, 56, 96 + 73, 56 + 25};
inline constexpr RECT kLabel3Rect{24, 24, 24 + 145, 24 + 25};

inline constexpr COLORREF kDarkGreen = RGB(0, 128, 0);
inline constexpr COLORREF kResultRed = RGB(255, 0, 0);

int Scale(int pixels, UINT dpi);
RECT Scale(const RECT& rect, UINT dpi);

// The three fonts of the window at a dpi, made with the GB2312 character set
// so that Windows substitutes a Chinese face where one is missing.
struct Form1Fonts {
  HFONT Form = nullptr;     // "新宋体" 9 pt: the buttons
  HFONT Heading = nullptr;  // "宋体" 9 pt: Label1
  HFONT Result = nullptr;   // "MS Sans Serif" 12 pt bold: Label3
};

Form1Fonts MakeFonts(UINT dpi);
void DeleteFonts(Form1Fonts& fonts);

// The dpi of a window, or of the screen on systems that do not know per-window dpi.
UINT DpiOf(HWND window);
// The outer size of a window with that style whose client area is the layout's at dpi.
SIZE WindowSizeFor(DWORD style, DWORD exStyle, UINT dpi);

}  // namespace bytally::form1_layout
