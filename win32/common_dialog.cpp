#include "win32/common_dialog.h"

#include <commdlg.h>

#include <vector>

namespace bytally {
namespace {

// Long enough for any path the system takes, with or without the \\?\ prefix.
constexpr DWORD kPathCapacity = 32768;

wchar_t* Wide(std::u16string& text) { return reinterpret_cast<wchar_t*>(text.data()); }

std::u16string FolderOf(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string CurrentFolder() {
  std::u16string folder(kPathCapacity, u'\0');
  DWORD length = GetCurrentDirectoryW(kPathCapacity, Wide(folder));
  folder.resize(length < kPathCapacity ? length : 0);
  return folder;
}

bool HasExtension(const std::u16string& path) {
  std::size_t name = path.find_last_of(u"\\/");
  std::size_t dot = path.find_last_of(u'.');
  return dot != std::u16string::npos && (name == std::u16string::npos || dot > name);
}

}  // namespace

std::u16string CommonDialog::DialogFilter(const std::u16string& filter) {
  std::u16string list = filter;
  for (char16_t& c : list) {
    if (c == u'|') c = u'\0';
  }
  list.push_back(u'\0');
  list.push_back(u'\0');
  return list;
}

std::u16string CommonDialog::ExtensionOfEntry(const std::u16string& filter, DWORD index) {
  std::vector<std::u16string> parts{{}};
  for (char16_t c : filter) {
    if (c == u'|') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  std::size_t pattern = 2 * static_cast<std::size_t>(index) - 1;
  if (index == 0 || pattern >= parts.size()) return {};
  const std::u16string& text = parts[pattern];
  if (text.size() < 3 || text.compare(0, 2, u"*.") != 0) return {};
  std::u16string extension = text.substr(2);
  if (extension.find_first_of(u"*?;.") != std::u16string::npos) return {};
  return extension;
}

void CommonDialog::ShowOpen() { Show(false); }

void CommonDialog::ShowSave() { Show(true); }

void CommonDialog::Show(bool save) {
  std::u16string filter = DialogFilter(Filter);
  std::u16string file = FileName;
  file.resize(kPathCapacity, u'\0');
  // The last folder of this run, else the current one: never a folder some
  // earlier run or other program left behind.
  std::u16string folder = lastFolder_.empty() ? CurrentFolder() : lastFolder_;

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = Owner;
  dialog.lpstrFilter = Wide(filter);
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = Wide(file);
  dialog.nMaxFile = kPathCapacity;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : Wide(folder);
  // The record is appended, so an existing report is no reason to ask.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (save ? 0 : OFN_FILEMUSTEXIST);
  BOOL answered = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  if (!answered) return;
  file.resize(file.find(u'\0'));
  if (file.empty()) return;
  if (save && !HasExtension(file)) {
    std::u16string extension = ExtensionOfEntry(Filter, dialog.nFilterIndex);
    if (!extension.empty()) file += u"." + extension;
  }
  FileName = file;
  lastFolder_ = FolderOf(file);
}

}  // namespace bytally
