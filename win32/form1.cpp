#include "win32/form1.h"

#include <algorithm>

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <initializer_list>
#include <iterator>
#include <utility>

#include "win32/clipboard.h"
#include "win32/form1_style.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace bytally {
namespace {

constexpr wchar_t kClassName[] = L"BytallyForm1";
// A fixed dialog frame: caption and close box, no minimise or maximise box, no sizing border.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

// Control n of the description has the id kFirstControlId + n.
constexpr int kFirstControlId = 101;
constexpr UINT_PTR kTimer1Id = 1;
constexpr UINT_PTR kProgressTimerId = 2;
// One a piece of work handed back by the thread that reads a file.
constexpr UINT kPostedWork = WM_APP + 1;
constexpr WORD kFirstMenuCommand = 201;
constexpr int kIconResource = 1;

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::u16string Text(std::u16string_view text) { return std::u16string(text); }

std::u16string WindowTextOf(HWND window) {
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()))));
  return text;
}

// Labels notify, so the tool tip sees the pointer over them.
DWORD StyleOf(const form1::Control& control, bool first) {
  // Controls that overlap (Label1 reaches 15 twips into Label3) paint in their stacking order.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (control.TabStop ? WS_TABSTOP : 0) | (first ? WS_GROUP : 0);
  if (control.Kind == form1::ControlKind::Button) return style | BS_PUSHBUTTON;
  style |= SS_NOPREFIX | SS_NOTIFY | SS_ENDELLIPSIS;
  style |= control.Alignment == form1::TextAlignment::Centre ? SS_CENTER | SS_CENTERIMAGE : SS_LEFT;
  return control.SingleLineBorder ? style | WS_BORDER : style;
}

int IdOf(std::size_t index) { return kFirstControlId + static_cast<int>(index); }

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

Form1::Form1(HINSTANCE instance) : instance_(instance), accelerators_(MakeAccelerators()) {
  workflow_ = std::make_unique<CheckWorkflow>(MakeCheckView());
  RegisterForm1Class(instance, &Form1::WindowProcedure);
  CreateWindowExW(kExStyle, kClassName, W(Text(form1::kCaption)), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr,
                  nullptr, instance, this);
}

Form1::~Form1() {
  if (hwnd_) DestroyWindow(hwnd_);
  for (const auto& fonts : {fonts_, chineseFonts_}) {
    for (HFONT font : fonts) {
      if (font) DeleteObject(font);
    }
  }
  for (auto& [colour, brush] : brushes_) DeleteObject(brush);
  if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

CheckView Form1::MakeCheckView() {
  return CheckView{
      .AskFileToCheck = [this](const std::u16string& filter) { return Ask(false, filter); },
      .AskReportFile = [this](const std::u16string& filter) { return Ask(true, filter); },
      .SetResultText = [this](const std::u16string& text) { ShowText(form1::kLabel3, text); },
      .ResultChanged =
          [this](const ShownResult& shown) {
            for (std::size_t i = 0; i < form1::kResultMenu.size(); ++i) {
              menuAvailable_[i] = form1::kResultMenu[i]->Available(shown);
            }
          },
      .ArmCheckTimer = [this] { ArmTimer1(); },
      .DisarmCheckTimer = [this] { KillTimer(hwnd_, kTimer1Id); },
      .ShowErrorBox = [this](const std::u16string& prompt,
                             const std::u16string& title) { MessageBoxW(hwnd_, W(prompt), W(title), MB_OK); },
      .SetClipboardText = [this](const std::u16string& text) { return clipboard::SetText(hwnd_, text); },
      .GetClipboardText = [this] { return clipboard::GetText(hwnd_).value_or(u""); },
      // The label already shows the result; a command done is told through the announcement.
      .Announce =
          [this](CheckView::Announced about, const std::u16string& text) {
            if (about == CheckView::Announced::Result) {
              resultRegion_.Changed();
              return;
            }
            SetWindowTextW(Announcement, W(text));
            announcementRegion_.Changed();
          },
      .PostToWindowThread = [this](std::function<void()> then) { Post(std::move(then)); },
      .ArmProgressTimer = [this] { SetTimer(hwnd_, kProgressTimerId, kProgressIntervalMs, nullptr); },
      .DisarmProgressTimer = [this] { KillTimer(hwnd_, kProgressTimerId); },
      .ShowProgress = [this](std::optional<double> part) { taskbar_.Show(hwnd_, part); },
  };
}

void Form1::Post(std::function<void()> then) {
  std::lock_guard held(postedLock_);
  // A window that is gone takes nothing: the program is ending.
  if (postTo_ == nullptr) return;
  posted_.push_back(std::move(then));
  if (!PostMessageW(postTo_, kPostedWork, 0, 0)) posted_.pop_back();
}

// One piece a message, so that order holds when a box opened by one runs the next.
void Form1::RunPosted() {
  std::function<void()> then;
  {
    std::lock_guard held(postedLock_);
    if (posted_.empty()) return;
    then = std::move(posted_.front());
    posted_.pop_front();
  }
  then();
}

LRESULT CALLBACK Form1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->hwnd_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    std::lock_guard held(form->postedLock_);
    form->postTo_ = window;
  }
  auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->hwnd_ = nullptr;
    std::lock_guard held(form->postedLock_);
    form->postTo_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return form->Handle(message, wParam, lParam);
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: CreateControls(); return 0;
    case kPostedWork: RunPosted(); return 0;
    case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_TIMER:
      if (wParam == kTimer1Id) workflow_->CheckTimerTick();
      if (wParam == kProgressTimerId) workflow_->ProgressTimerTick();
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, BrushFor(form1_style::BackgroundColourOf(form1::kBackground)));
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
      for (LiveRegion* region : {&resultRegion_, &announcementRegion_}) region->Unmark();
      KillTimer(hwnd_, kProgressTimerId);
      if (onClosed_) onClosed_();
      return 0;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Created in tab order.
void Form1::CreateControls() {
  for (std::size_t i = 0; i < form1::kControls.size(); ++i) {
    const form1::Control& control = *form1::kControls[i];
    const wchar_t* kind = control.Kind == form1::ControlKind::Button ? WC_BUTTONW : WC_STATICW;
    this->*HandleMember(control) =
        CreateWindowExW(0, kind, W(Text(control.Caption)), StyleOf(control, i == 0), 0, 0, 0, 0, hwnd_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(i))), instance_, nullptr);
  }

  // A bordered control lies above the others, so its whole border shows.
  // (Only tab stops count in the tab order, so it is not changed.)
  for (const form1::Control* control : form1::kControls) {
    if (control->SingleLineBorder) {
      SetWindowPos(HandleOf(*control), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  // A window of fixed size can be moved and closed, nothing else.
  HMENU system = GetSystemMenu(hwnd_, FALSE);
  for (UINT item : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) DeleteMenu(system, item, MF_BYCOMMAND);

  label1ToolTip_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
  std::u16string tip = Text(form1::kLabel1ToolTip);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(Label1);
  tool.lpszText = const_cast<wchar_t*>(W(tip));
  SendMessageW(label1ToolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));

  resultRegion_.Mark(Label3);
  // Zero-sized rather than hidden: readers skip the live regions of hidden windows.
  Announcement = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, 0, 0, hwnd_, nullptr,
                                 instance_, nullptr);
  announcementRegion_.Mark(Announcement);
  Layout(form1_style::DpiOf(hwnd_));
}

HWND Form1::*Form1::HandleMember(const form1::Control& control) {
  static constexpr std::pair<const form1::Control*, HWND Form1::*> kMembers[] = {
      {&form1::kCommand1, &Form1::Command1},
      {&form1::kLabel1, &Form1::Label1},
      {&form1::kCommand2, &Form1::Command2},
      {&form1::kLabel3, &Form1::Label3},
  };
  static_assert(std::size(kMembers) == form1::kControls.size(), "every control of the description has a handle");
  for (const auto& [described, member] : kMembers) {
    if (described == &control) return member;
  }
  return nullptr;
}

const form1::Control* Form1::DescriptionOf(HWND control) const {
  for (const form1::Control* described : form1::kControls) {
    if (HandleOf(*described) == control) return described;
  }
  return nullptr;
}

void Form1::Layout(UINT dpi) {
  for (std::size_t i = 0; i < form1::kControls.size(); ++i) {
    const form1::Control& control = *form1::kControls[i];
    HWND handle = HandleOf(control);
    RECT r = form1_style::PixelsAt(control.Rect, dpi);
    MoveWindow(handle, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    for (HFONT font : {fonts_[i], chineseFonts_[i]}) {
      if (font) DeleteObject(font);
    }
    fonts_[i] = form1_style::MakeFont(control.TextFont, dpi);
    form1::Font chinese = control.TextFont;
    chinese.CharSet = form1::kGb2312CharSet;
    chineseFonts_[i] =
        control.TextFont.CharSet == form1::kGb2312CharSet ? nullptr : form1_style::MakeFont(chinese, dpi);
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(i, WindowTextOf(handle))), TRUE);
  }
}

// A font asked for without a character set draws ASCII text; anything
// beyond it is drawn in the same face asked for in GB2312.
HFONT Form1::FontFor(std::size_t control, const std::u16string& text) const {
  bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  return ascii || !chineseFonts_[control] ? fonts_[control] : chineseFonts_[control];
}

void Form1::ShowText(const form1::Control& control, const std::u16string& text) {
  HWND handle = HandleOf(control);
  std::size_t index = std::find(form1::kControls.begin(), form1::kControls.end(), &control) - form1::kControls.begin();
  SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(index, text)), FALSE);
  SetWindowTextW(handle, W(text));
}

HBRUSH Form1::BrushFor(COLORREF colour) {
  HBRUSH& brush = brushes_[colour];
  if (!brush) brush = CreateSolidBrush(colour);
  return brush;
}

// The buttons' corners take the window's background.
LRESULT Form1::ControlColour(HDC dc, HWND control) {
  const form1::Control* described = DescriptionOf(control);
  if (!described) return reinterpret_cast<LRESULT>(BrushFor(form1_style::BackgroundColourOf(form1::kBackground)));
  COLORREF background = form1_style::BackgroundColourOf(described->Background);
  SetTextColor(dc, form1_style::TextColourOf(described->Text));
  SetBkColor(dc, background);
  return reinterpret_cast<LRESULT>(BrushFor(background));
}

void Form1::Show(int showCommand) {
  UINT dpi = form1_style::DpiOf(hwnd_);
  SIZE size = form1_style::WindowSizeFor(kStyle, kExStyle, dpi);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - size.cx) / 2,
               work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd_, showCommand);
  UpdateWindow(hwnd_);
  SetFocus(HandleOf(*form1::kControls.front()));
}

bool Form1::PreTranslateMessage(MSG& message) {
  if (!hwnd_ || (message.hwnd != hwnd_ && !IsChild(hwnd_, message.hwnd))) return false;
  if (MenuKey(message)) return true;
  // The result menu's shortcuts, wherever the focus is in the window.
  if (accelerators_ && TranslateAcceleratorW(hwnd_, accelerators_, &message)) return true;
  return IsDialogMessageW(hwnd_, &message);
}

// The Menu key and Shift+F10 open the result's menu wherever the focus is in
// the window. Taken here rather than left to the system's default handling,
// which not every system gives a focused label (Wine's does not for the Menu key).
// Both the press and the release are taken, so the system makes no menu of its own.
bool Form1::MenuKey(const MSG& message) {
  bool menuKey = (message.message == WM_KEYDOWN || message.message == WM_KEYUP) && message.wParam == VK_APPS;
  bool shiftF10 = (message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP) && message.wParam == VK_F10 &&
                  KeyDown(VK_SHIFT);
  if (!menuKey && !shiftF10) return false;
  if (message.message == WM_KEYUP || message.message == WM_SYSKEYDOWN) ShowResultMenu(MAKELPARAM(-1, -1));
  return true;
}

// The accelerator table holds the result menu's shortcuts, each sending its item's command.
HACCEL Form1::MakeAccelerators() {
  std::array<ACCEL, form1::kResultMenu.size()> keys{};
  int count = 0;
  for (std::size_t i = 0; i < form1::kResultMenu.size(); ++i) {
    const form1::Shortcut& shortcut = form1::kResultMenu[i]->Keys;
    if (shortcut.Key == 0) continue;
    BYTE modifiers = FVIRTKEY | (shortcut.Ctrl ? FCONTROL : 0) | (shortcut.Shift ? FSHIFT : 0);
    keys[count++] = ACCEL{modifiers, static_cast<WORD>(shortcut.Key), static_cast<WORD>(kFirstMenuCommand + i)};
  }
  return CreateAcceleratorTableW(keys.data(), count);
}

void Form1::OpenWith(std::u16string path) { workflow_->DropFileCommand(std::move(path)); }

// A button's click, a menu item or an accelerator (code 1) of the result menu.
void Form1::Command(WORD id, WORD code) {
  if (id >= kFirstMenuCommand && id < kFirstMenuCommand + form1::kResultMenu.size()) {
    (workflow_.get()->*form1::kResultMenu[id - kFirstMenuCommand]->Command)();
    return;
  }
  std::size_t index = static_cast<std::size_t>(id - kFirstControlId);
  if (code != BN_CLICKED || id < kFirstControlId || index >= form1::kControls.size()) return;
  if (auto click = form1::kControls[index]->Click) (workflow_.get()->*click)();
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
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < form1::kResultMenu.size(); ++i) {
    const form1::MenuItem& item = *form1::kResultMenu[i];
    bool available = menuAvailable_[i];
    AppendMenuW(menu, MF_STRING | (available ? 0 : MF_GRAYED), kFirstMenuCommand + i, W(Text(item.Caption)));
  }
  UINT_PTR chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, hwnd_, nullptr);
  DestroyMenu(menu);
  if (chosen != 0) Command(static_cast<WORD>(chosen), 0);
}

// One name at a time: several files are refused, as the open dialog would;
// what the name is (a folder is refused with a message) is the workflow's to judge.
void Form1::DropFiles(HDROP drop) {
  std::u16string path;
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    path.resize(length + 1);
    path.resize(DragQueryFileW(drop, 0, reinterpret_cast<wchar_t*>(path.data()), length + 1));
  }
  DragFinish(drop);
  if (path.empty() || GetFileAttributesW(W(path)) == INVALID_FILE_ATTRIBUTES) return;
  workflow_->DropFileCommand(std::move(path));
}

void Form1::ArmTimer1() {
  if (SetTimer(hwnd_, kTimer1Id, form1::kCheckIntervalMs, nullptr)) return;
  // Refused a timer, the label would say "请等待..." for good: it is painted
  // now, and the tick comes as a message of its own.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  if (!PostMessageW(hwnd_, WM_TIMER, kTimer1Id, 0)) workflow_->CheckTimerTick();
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
