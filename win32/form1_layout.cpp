/*
 * Turns the layout's 96-dpi measures into pixels, fonts and an outer window size for another dpi.
 * A dpi such as DpiOf returns feeds the other functions, and nothing is kept between calls except
 * the system functions looked up at run time. The fonts that MakeFonts creates belong to the
 * caller until DeleteFonts takes them back.
 */
#include "win32/form1_layout.h"

#include <initializer_list>

namespace bytally::form1_layout {
namespace {

constexpr int kPointsPerInch = 72;

HFONT MakeFont(const wchar_t* face, int points, int weight, UINT dpi) {
  // The minus sign asks for an em height, not a cell height: 9 points at 96 dpi give 9 * 96 / 72 =
  // 12, passed as -12.
  return CreateFontW(-MulDiv(points, static_cast<int>(dpi), kPointsPerInch), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                     GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

// Per-window dpi came with Windows 10; found at run time so the program
// still starts on older systems.
template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int Scale(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), kBaseDpi); }

RECT Scale(const RECT& rect, UINT dpi) {
  // Edges are scaled, not widths, so rectangles that share an edge still share it after rounding.
  return RECT{Scale(rect.left, dpi), Scale(rect.top, dpi), Scale(rect.right, dpi), Scale(rect.bottom, dpi)};
}

Form1Fonts MakeFonts(UINT dpi) {
  return Form1Fonts{MakeFont(L"新宋体", 9, FW_NORMAL, dpi), MakeFont(L"宋体", 9, FW_NORMAL, dpi),
                    MakeFont(L"MS Sans Serif", 12, FW_BOLD, dpi)};
}

void DeleteFonts(Form1Fonts& fonts) {
  for (HFONT* font : {&fonts.Form, &fonts.Heading, &fonts.Result}) {
    // Nulling each handle makes a second call harmless.
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
}

UINT DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow && window) {
    // Zero means the window was not valid; the screen's dpi then serves instead.
    if (UINT dpi = getDpiForWindow(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  return dpi ? dpi : kBaseDpi;
}

SIZE WindowSizeFor(DWORD style, DWORD exStyle, UINT dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, Scale(kClientSize.cx, dpi), Scale(kClientSize.cy, dpi)};
  if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  // The adjusted left and top are usually negative, since the frame grows outwards from a client
  // area at 0,0; only the differences give the size.
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace bytally::form1_layout
