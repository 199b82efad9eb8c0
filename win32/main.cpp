#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

#include "check/file_to_open.h"

#include "win32/form1.h"

namespace {

// "Open with": the file the arguments name, as a full path, so the record
// names the file wherever the program started.
std::u16string FileToOpen() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::u16string> arguments;
  for (int i = 1; args && i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(args[i]));
  LocalFree(args);
  std::u16string file = bytally::FileToOpen(arguments);
  if (file.empty()) return file;
  const auto* name = reinterpret_cast<const wchar_t*>(file.c_str());
  DWORD length = GetFullPathNameW(name, 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(name, length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return file;
  return std::u16string(full.begin(), full.begin() + length);
}

// "bytally --help", "-h" or "/?", anywhere among the arguments.
bool AsksForHelp() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  bool help = false;
  for (int i = 1; args && i < count; ++i) {
    std::wstring_view arg(args[i]);
    help = help || arg == L"--help" || arg == L"-h" || arg == L"/?";
  }
  LocalFree(args);
  return help;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  // A window program has no console to print its usage to: it shows it in a box.
  if (AsksForHelp()) {
    std::u16string help(bytally::form1::kCommandLineHelp);
    std::u16string title(bytally::form1::kCommandLineHelpTitle);
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(help.c_str()),
                reinterpret_cast<const wchar_t*>(title.c_str()), MB_OK | MB_ICONINFORMATION);
    return 0;
  }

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
