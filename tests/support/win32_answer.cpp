#include "tests/support/win32_answer.h"

#include <dlgs.h>

#include <chrono>

namespace bytally::testing {
namespace {

constexpr DWORD kPollMs = 10;

struct Search {
  const wchar_t* windowClass;
  HWND skip = nullptr;
  HWND found = nullptr;
};

BOOL CALLBACK FindShown(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (process == GetCurrentProcessId() && window != search->skip && IsWindowVisible(window) &&
      lstrcmpW(name, search->windowClass) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

struct ChildSearch {
  const wchar_t* kind;
  std::vector<HWND> found;
};

// A callback of the system's (stdcall on 32-bit Windows), so no lambda.
BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (lstrcmpiW(name, search->kind) == 0 && IsWindowVisible(child)) search->found.push_back(child);
  return TRUE;
}

std::vector<HWND> Children(HWND parent, const wchar_t* kind) {
  ChildSearch search{kind, {}};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void PressKey(HWND window, WPARAM key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

}  // namespace

std::u16string WindowText(HWND window) {
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()))));
  return text;
}

Answer::Answer(const wchar_t* windowClass, AnswerAction action, DWORD waitMs, const Answer* after) {
  watcher_ = std::thread([this, windowClass, action, waitMs, after] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (after && !after->Finished()) Sleep(kPollMs);
    HWND skip = after ? after->window_.load() : nullptr;
    while (std::chrono::steady_clock::now() < deadline) {
      Search search{windowClass, skip};
      EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
      if (search.found) {
        // Let the window finish filling in its controls.
        Sleep(100);
        seen_.title = WindowText(search.found);
        action(search.found, seen_);
        window_ = search.found;
        answered_ = true;
        break;
      }
      Sleep(kPollMs);
    }
    finished_ = true;
  });
}

Answer::~Answer() { Answered(); }

bool Answer::Answered() {
  if (watcher_.joinable()) watcher_.join();
  return answered_;
}

AnswerAction AnswerFileDialog(std::u16string path) {
  return [path](HWND dialog, Seen& seen) {
    HWND field = GetDlgItem(dialog, cmb13);
    if (!field) field = GetDlgItem(dialog, edt1);
    seen.fileNameField = WindowText(field);
    HWND types = GetDlgItem(dialog, cmb1);
    int count = static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::u16string entry(static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
      entry.resize(
          static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()))));
      seen.fileTypes.push_back(entry);
    }
    if (path.empty()) {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  };
}

AnswerAction AnswerMessageBox() {
  return [](HWND box, Seen& seen) {
    for (HWND label : Children(box, L"Static")) {
      if (GetWindowLongW(label, GWL_STYLE) & SS_ICON) {
        seen.icon = seen.icon || SendMessageW(label, STM_GETICON, 0, 0) != 0;
      } else if (seen.text.empty()) {
        seen.text = WindowText(label);
      }
    }
    seen.buttons = static_cast<int>(Children(box, L"Button").size());
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
}

AnswerAction AnswerMenu(int index) {
  return [index](HWND menuWindow, Seen& seen) {
    constexpr UINT kGetMenu = 0x01E1;  // MN_GETHMENU
    auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, kGetMenu, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      bool grayed = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
      seen.items.push_back(reinterpret_cast<const char16_t*>(text) + std::u16string(grayed ? u" (grayed)" : u""));
    }
    if (index < 0) {
      PressKey(menuWindow, VK_ESCAPE);
      return;
    }
    // Down from no selection reaches the first item; each press is let
    // through before the next, until the item asked for is highlighted.
    int count = GetMenuItemCount(menu);
    auto highlighted = [menu, count] {
      for (int i = 0; i < count; ++i) {
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) return i;
      }
      return -1;
    };
    for (int step = 0; step <= count && highlighted() != index; ++step) {
      PressKey(menuWindow, VK_DOWN);
      Sleep(50);
    }
    PressKey(menuWindow, VK_RETURN);
  };
}

}  // namespace bytally::testing
