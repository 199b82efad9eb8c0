#include "form/form1_description.h"

namespace bytally::form1 {

int ToPixels(int twips, int dpi) {
  long long scaled = static_cast<long long>(twips) * dpi;
  long long half = kTwipsPerInch / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kTwipsPerInch : -((-scaled + half) / kTwipsPerInch));
}

PixelRect ToPixels(const TwipRect& rect, int dpi) {
  int left = ToPixels(rect.Left, dpi);
  int top = ToPixels(rect.Top, dpi);
  return PixelRect{left, top, ToPixels(rect.Left + rect.Width, dpi) - left,
                   ToPixels(rect.Top + rect.Height, dpi) - top};
}

}  // namespace bytally::form1
