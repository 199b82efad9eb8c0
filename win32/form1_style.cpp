/*
 * Translates the form's description into what Win32 drawing calls take, at a dpi the caller
 * supplies. Rectangles, fonts and the outer window size follow that dpi, while colours come either
 * from the description or from the system's current settings. Making a font first asks the
 * installed fonts whether the wanted face has the size, and falls back to its scalable counterpart
 * if it does not.
 */
#include "win32/form1_style.h"

#include <string>

namespace bytally::form1_style {
namespace {

constexpr int kPointsPerInch = 72;

COLORREF Own(const form1::Colour& colour) { return RGB(colour.Own.Red, colour.Own.Green, colour.Own.Blue); }

// Per-window dpi came with Windows 10; found at run time so the program
// still starts on older systems.
template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// In pixels: 12 points at 96 dpi give 12 * 96 / 72 = 16.
int EmHeight(const form1::Font& font, UINT dpi) { return MulDiv(font.Points, static_cast<int>(dpi), kPointsPerInch); }

// Carries the question into the font enumeration and the answer out: HasSize sets EmHeight,
// NoteSize sets the two flags through the LPARAM.
struct SizeSought {
  int EmHeight = 0;
  bool Listed = false;  // the face is installed at all
  bool Found = false;
};

// Called for each font the enumeration finds under the face name; a bitmap face comes up with its
// separate sizes. Returning 0 ends the enumeration, so Found stays true once set.
int CALLBACK NoteSize(const LOGFONTW*, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
  auto& sought = *reinterpret_cast<SizeSought*>(data);
  sought.Listed = true;
  bool scalable = (type & RASTER_FONTTYPE) == 0;
  // Cell height less internal leading is the em height: a bitmap font 20 high with 4 of leading
  // matches a sought 16.
  sought.Found = scalable || metrics->tmHeight - metrics->tmInternalLeading == sought.EmHeight;
  return sought.Found ? 0 : 1;
}

// Whether the face draws text of that em height: a scalable face draws any, a
// bitmap face (MS Sans Serif) only its own few, and shows another size as one
// of those. A face that is not installed is left to the font mapper.
bool HasSize(std::u16string_view face, int emHeight) {
  LOGFONTW wanted{};
  // With DEFAULT_CHARSET the face is found whatever character sets it has.
  wanted.lfCharSet = DEFAULT_CHARSET;
  // Copies at most 31 characters; the zeroed structure supplies the terminator.
  face.copy(reinterpret_cast<char16_t*>(wanted.lfFaceName), LF_FACESIZE - 1);
  SizeSought sought{emHeight};
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteSize, reinterpret_cast<LPARAM>(&sought), 0);
  ReleaseDC(nullptr, screen);
  return sought.Found || !sought.Listed;
}

}  // namespace

RECT PixelsAt(const form1::TwipRect& rect, UINT dpi) {
  form1::PixelRect r = form1::ToPixels(rect, static_cast<int>(dpi));
  return RECT{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

COLORREF TextColourOf(const form1::Colour& colour) {
  // Every system colour, ControlFace included, gives the button text colour here.
  return colour.System == form1::SystemColour::None ? Own(colour) : GetSysColor(COLOR_BTNTEXT);
}

COLORREF BackgroundColourOf(const form1::Colour& colour) {
  switch (colour.System) {
    case form1::SystemColour::None: return Own(colour);
    case form1::SystemColour::ControlFace: return GetSysColor(COLOR_BTNFACE);
    case form1::SystemColour::LabelText:
    case form1::SystemColour::Toolkit: break;
  }
  return Own(form1::kBackground);
}

std::u16string_view FaceAt(const form1::Font& font, UINT dpi) {
  return HasSize(font.Face, EmHeight(font, dpi)) ? font.Face : font.EnglishFace;
}

HFONT MakeFont(const form1::Font& font, UINT dpi) {
  // A string_view need not end in a null, so the name is copied into a string that lives through
  // the CreateFontW call.
  std::u16string face(FaceAt(font, dpi));
  // The caller owns the font and must delete it.
  return CreateFontW(-EmHeight(font, dpi), 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     static_cast<BYTE>(font.CharSet), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, reinterpret_cast<const wchar_t*>(face.c_str()));
}

UINT DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow && window) {
    if (UINT dpi = getDpiForWindow(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  // form1::kBaseDpi stands in if the device reports 0, so later scaling never collapses to
  // nothing.
  return dpi ? dpi : form1::kBaseDpi;
}

SIZE WindowSizeFor(DWORD style, DWORD exStyle, UINT dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT rect = PixelsAt({0, 0, form1::kClientSize.Width, form1::kClientSize.Height}, dpi);
  // The plain call runs when the per-dpi one is absent or fails; it takes no account of the dpi
  // passed in. FALSE means the window has no menu bar.
  if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace bytally::form1_style
