#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace bytally::clipboard {

// Puts text on the clipboard; false when another program keeps it open.
bool SetText(HWND owner, const std::u16string& text);
// The clipboard's text; empty when it holds none, nullopt when it can't be opened.
std::optional<std::u16string> GetText(HWND owner);

}  // namespace bytally::clipboard
