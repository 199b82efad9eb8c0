#include "win32/clipboard.h"

#include <cstring>

namespace bytally::clipboard {
namespace {

// Another program may hold the clipboard for a moment; a person does not
// notice a wait of this length.
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenRetryMs = 10;

bool Open(HWND owner) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(kOpenRetryMs);
  }
  return false;
}

}  // namespace

bool SetText(HWND owner, const std::u16string& text) {
  std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  void* data = GlobalLock(memory);
  if (!data) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(data, text.c_str(), bytes);
  GlobalUnlock(memory);
  if (!Open(owner)) {
    GlobalFree(memory);
    return false;
  }
  // Once set, the memory belongs to the clipboard.
  bool set = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(memory);
  return set;
}

std::optional<std::u16string> GetText(HWND owner) {
  if (!Open(owner)) return std::nullopt;
  std::u16string text;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* data = static_cast<const char16_t*>(GlobalLock(memory))) {
      // Bounded by the block's size: clipboard text from another program may lack its NUL.
      std::size_t capacity = GlobalSize(memory) / sizeof(char16_t);
      std::size_t length = 0;
      while (length < capacity && data[length] != u'\0') ++length;
      text.assign(data, length);
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace bytally::clipboard
