#include "win32/form1.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <initializer_list>

#include "check/check_texts.h"
#include "check/sum_compare.h"
#include "win32/clipboard.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace bytally {
namespace {

constexpr wchar_t kClassName[] = L"BytallyForm1";
constexpr wchar_t kCaption[] = L"Bytally V" BYTALLY_VERSION;
constexpr wchar_t kToolTip[] = L"技术支持：support@bytally.example";
// A fixed dialog frame: caption and close box, no minimise or maximise box, no sizing border.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

constexpr int kCommand1Id = 101;
constexpr int kLabel1Id = 102;
constexpr int kCommand2Id = 103;
constexpr int kLabel3Id = 104;
constexpr UINT_PTR kTimer1Id = 1;
constexpr UINT kCheckIntervalMs = 100;
constexpr UINT_PTR kCopyCommand = 201;
constexpr UINT_PTR kCompareCommand = 202;
constexpr int kIconResource = 1;

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

HWND MakeControl(HWND parent, HINSTANCE instance, const wchar_t* kind, const wchar_t* text, DWORD style, int id) {
  return CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

void RegisterForm1Class(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof kind;
  kind.lpfnWndProc = procedure;
  kind.hInstance = instance;
  kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  kind.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  kind.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  kind.lpszClassName = kClassName;
  // Registering twice in one process fails harmlessly; the first class stands.
  RegisterClassExW(&kind);
}

bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

Form1::Form1(HINSTANCE instance) : instance_(instance), greenBrush_(CreateSolidBrush(form1_layout::kDarkGreen)) {
  workflow_ = std::make_unique<CheckWorkflow>(MakeCheckView());
  RegisterForm1Class(instance, &Form1::WindowProcedure);
  CreateWindowExW(kExStyle, kClassName, kCaption, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr,
                  instance, this);
}

Form1::~Form1() {
  if (hwnd_) DestroyWindow(hwnd_);
  form1_layout::DeleteFonts(fonts_);
  DeleteObject(greenBrush_);
}

CheckView Form1::MakeCheckView() {
  return CheckView{
      [this](const std::u16string& filter) { return Ask(false, filter); },
      [this](const std::u16string& filter) { return Ask(true, filter); },
      [this](const std::u16string& text) { SetWindowTextW(Label3, W(text)); },
      [this] { return ResultText(); },
      [this] { ArmTimer1(); },
      [this] { KillTimer(hwnd_, kTimer1Id); },
      [this](const std::u16string& prompt, const std::u16string& title) {
        MessageBoxW(hwnd_, W(prompt), W(title), MB_OK);
      },
  };
}

LRESULT CALLBACK Form1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->hwnd_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->hwnd_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return form->Handle(message, wParam, lParam);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: CreateControls(); return 0;
    case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_TIMER:
      if (wParam == kTimer1Id) workflow_->CheckTimerTick();
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, greenBrush_);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: return ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case DM_GETDEFID: {
      // Enter clicks the button that has the focus, as in a dialog.
      HWND focus = GetFocus();
      if (focus == Command1 || focus == Command2) return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
      return 0;
    }
    case WM_ACTIVATE:
      // Give the focus back to the control that had it before a dialog or another program took it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        focusBeforeDeactivation_ = GetFocus();
      } else if (focusBeforeDeactivation_ && IsChild(hwnd_, focusBeforeDeactivation_)) {
        SetFocus(focusBeforeDeactivation_);
        return 0;
      }
      break;
    case WM_CONTEXTMENU: ShowResultMenu(lParam); return 0;
    case WM_DROPFILES: DropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_DPICHANGED: {
      Layout(HIWORD(wParam));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(hwnd_, kTimer1Id);
      if (onClosed_) onClosed_();
      return 0;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Created in tab order: the focus goes from Command1 to Command2.
void Form1::CreateControls() {
  Command1 = MakeControl(hwnd_, instance_, WC_BUTTONW, L"打开文件", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, kCommand1Id);
  Label1 = MakeControl(hwnd_, instance_, WC_STATICW, L"CHECK SUM", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, kLabel1Id);
  Command2 = MakeControl(hwnd_, instance_, WC_BUTTONW, L"保存结果", WS_TABSTOP | BS_PUSHBUTTON, kCommand2Id);
  Label3 = MakeControl(hwnd_, instance_, WC_STATICW, L"",
                       SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS | WS_BORDER, kLabel3Id);

  label1ToolTip_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(Label1);
  tool.lpszText = const_cast<wchar_t*>(kToolTip);
  SendMessageW(label1ToolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));

  Layout(form1_layout::DpiOf(hwnd_));
}

void Form1::Layout(UINT dpi) {
  using namespace form1_layout;
  form1_layout::DeleteFonts(fonts_);
  fonts_ = MakeFonts(dpi);
  struct Placement {
    HWND control;
    RECT rect;
    HFONT font;
  };
  for (const Placement& p :
       {Placement{Command1, kCommand1Rect, fonts_.Form}, Placement{Label1, kLabel1Rect, fonts_.Heading},
        Placement{Command2, kCommand2Rect, fonts_.Form}, Placement{Label3, kLabel3Rect, fonts_.Result}}) {
    RECT r = Scale(p.rect, dpi);
    MoveWindow(p.control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    SendMessageW(p.control, WM_SETFONT, reinterpret_cast<WPARAM>(p.font), TRUE);
  }
}

LRESULT Form1::ControlColour(HDC dc, HWND control) {
  if (control == Label3) {
    SetTextColor(dc, form1_layout::kResultRed);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  // Label1, and the corners around the buttons: the window's green.
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, form1_layout::kDarkGreen);
  return reinterpret_cast<LRESULT>(greenBrush_);
}

void Form1::Show(int showCommand) {
  UINT dpi = form1_layout::DpiOf(hwnd_);
  SIZE size = form1_layout::WindowSizeFor(kStyle, kExStyle, dpi);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - size.cx) / 2,
               work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  SetFocus(Command1);
}

bool Form1::PreTranslateMessage(MSG& message) {
  if (!hwnd_ || (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd))) return false;
  if (message.message == WM_KEYDOWN && KeyDown(VK_CONTROL) && !KeyDown(VK_MENU)) {
    if (message.wParam == 'C' && !KeyDown(VK_SHIFT)) {
      CopyResult();
      return true;
    }
    if (message.wParam == 'V' && KeyDown(VK_SHIFT)) {
      CompareWithClipboard();
      return true;
    }
  }
  return IsDialogMessageW(hwnd_, &message);
}

void Form1::OpenWith(std::u16string path) { workflow_->DropFileCommand(std::move(path)); }

void Form1::Command(WORD id, WORD code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCommand1Id: workflow_->OpenFileCommand(); return;
    case kCommand2Id: workflow_->SaveResultCommand(); return;
  }
}

void Form1::ShowResultMenu(LPARAM where) {
  RECT label;
  GetWindowRect(Label3, &label);
  POINT point{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
  bool fromKeyboard = point.x == -1 && point.y == -1;
  if (fromKeyboard) {
    point = POINT{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
  } else if (!PtInRect(&label, point)) {
    return;
  }
  std::u16string shown = ResultText();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (shown.empty() ? MF_GRAYED : 0), kCopyCommand, L"复制");
  AppendMenuW(menu, MF_STRING | (IsSumText(shown) ? 0 : MF_GRAYED), kCompareCommand, L"与剪贴板比较");
  UINT_PTR chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, hwnd_, nullptr);
  DestroyMenu(menu);
  if (chosen == kCopyCommand) CopyResult();
  if (chosen == kCompareCommand) CompareWithClipboard();
}

// One file at a time: several files or a folder are refused, as the open dialog would.
void Form1::DropFiles(HDROP drop) {
  std::u16string path;
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    path.resize(length + 1);
    path.resize(DragQueryFileW(drop, 0, reinterpret_cast<wchar_t*>(path.data()), length + 1));
  }
  DragFinish(drop);
  DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  workflow_->DropFileCommand(std::move(path));
}

void Form1::CopyResult() {
  std::u16string shown = ResultText();
  // A copy that did not happen would leave the old value to be pasted as this sum.
  if (!shown.empty() && !clipboard::SetText(hwnd_, shown)) {
    MessageBoxW(hwnd_, W(texts::kCopyFailed), W(texts::kErrorTitle), MB_OK);
  }
}

void Form1::ArmTimer1() {
  if (SetTimer(hwnd_, kTimer1Id, kCheckIntervalMs, nullptr)) return;
  // Refused a timer, the label would say "请等待..." for good: it is painted
  // now, and the tick comes as a message of its own.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  if (!PostMessageW(hwnd_, WM_TIMER, kTimer1Id, 0)) workflow_->CheckTimerTick();
}

void Form1::CompareWithClipboard() {
  std::u16string shown = ResultText();
  if (!IsSumText(shown)) return;
  std::u16string given = clipboard::GetText(hwnd_).value_or(u"");
  std::u16string prompt = ComparisonPrompt(bytally::CompareWithClipboard(given, shown), shown);
  MessageBoxW(hwnd_, W(prompt), W(texts::kCompareTitle), MB_OK);
}

std::u16string Form1::ResultText() const {
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(Label3)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(Label3, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()))));
  return text;
}

std::u16string Form1::Ask(bool save, const std::u16string& filter) {
  CommonDialog1.Owner = hwnd_;
  CommonDialog1.Filter = filter;
  if (save) {
    CommonDialog1.ShowSave();
  } else {
    CommonDialog1.ShowOpen();
  }
  std::u16string answer = CommonDialog1.FileName;
  // The dialog object remembers its file name; every showing starts empty.
  if (!answer.empty()) CommonDialog1.FileName.clear();
  return answer;
}

}  // namespace bytally
