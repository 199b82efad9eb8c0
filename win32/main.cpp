#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/file_to_open.h"

#include "win32/form1.h"

namespace {

// The arguments after the program's name, read once from the command line.
std::vector<std::u16string> Arguments() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::u16string> arguments;
  for (int i = 1; args && i < count; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(args[i]));
  LocalFree(args);
  return arguments;
}

// "Open with": the file the arguments name, as a full path, so the record
// names the file wherever the program started.
std::u16string FileToOpen(const std::vector<std::u16string>& arguments) {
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
bool AsksForHelp(const std::vector<std::u16string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const std::u16string& arg) { return arg == u"--help" || arg == u"-h" || arg == u"/?"; });
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  // A window program has no console to print its usage to: it shows it in a box.
  const std::vector<std::u16string> arguments = Arguments();
  if (AsksForHelp(arguments)) {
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
  if (std::u16string path = FileToOpen(arguments); !path.empty()) form.OpenWith(std::move(path));

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (form.PreTranslateMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
