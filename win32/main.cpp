#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "win32/form1.h"

namespace {

// "Open with": the first argument, as a full path, so the record names the file wherever the program started.
std::u16string FileToOpen() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::u16string path;
  if (args && count > 1 && args[1][0] != L'\0') {
    DWORD length = GetFullPathNameW(args[1], 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(args[1], length, full.data(), nullptr);
    full.resize(length);
    path.assign(full.begin(), full.end());
  }
  LocalFree(args);
  return path;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  bytally::Form1 form(instance);
  if (!form.Created()) return 1;
  form.SetOnClosed([] { PostQuitMessage(0); });
  form.Show(showCommand);
  if (std::u16string path = FileToOpen(); !path.empty()) form.OpenWith(std::move(path));

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (form.PreTranslateMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
