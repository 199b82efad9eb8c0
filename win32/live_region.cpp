#include "win32/live_region.h"

#include <initguid.h>

#include <oleacc.h>

namespace bytally {

namespace {

// UI Automation's LiveSetting property, as IAccPropServices takes it; older mingw-w64 headers lack it.
DEFINE_GUID(kLiveSettingProperty, 0xc12bcd8e, 0x2a8e, 0x4950, 0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb);
// LiveSetting's Polite: read when the reader has finished what it is saying.
constexpr LONG kPolite = 1;

}  // namespace

LiveRegion::~LiveRegion() {
  Unmark();
  if (services_) services_->Release();
  if (comStarted_) CoUninitialize();
}

void LiveRegion::Mark(HWND control) {
  control_ = control;
  // S_FALSE too is a start to be matched; another apartment already started here is used as it is.
  HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  comStarted_ = SUCCEEDED(started);
  void* services = nullptr;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices, &services)))
    return;
  services_ = static_cast<IAccPropServices*>(services);
  VARIANT polite{};
  polite.vt = VT_I4;
  polite.lVal = kPolite;
  // Failing, the control is an ordinary one whose event a reader may still follow.
  (void)services_->SetHwndProp(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kLiveSettingProperty, polite);
}

void LiveRegion::Unmark() {
  if (services_ == nullptr || control_ == nullptr) return;
  MSAAPROPID property = kLiveSettingProperty;
  (void)services_->ClearHwndProps(control_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property, 1);
  control_ = nullptr;
}

void LiveRegion::Changed() const {
  if (control_) NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, control_, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace bytally
