#pragma once

#include <windows.h>

#include <string>

namespace bytally {

// The one file-dialog object of the window, serving both the open and the
// save dialog. Set Filter ("description|pattern|..."), show a dialog, then
// read FileName: the full path chosen. A cancelled dialog leaves FileName as
// it was, so the caller empties it after every answer.
class CommonDialog {
 public:
  HWND Owner = nullptr;
  std::u16string Filter;
  std::u16string FileName;

  void ShowOpen();
  void ShowSave();

  // The filter list as the system's dialogs take it: "|" becomes NUL, and
  // the whole ends in two NULs.
  static std::u16string DialogFilter(const std::u16string& filter);
  // The extension a save adds to a name typed without one: "txt" for the
  // entry "txt(*.txt)|*.txt", none for "所有类型(*.*)|*.*". index counts from 1.
  static std::u16string ExtensionOfEntry(const std::u16string& filter, DWORD index);

 private:
  void Show(bool save);

  std::u16string lastFolder_;
};

}  // namespace bytally
