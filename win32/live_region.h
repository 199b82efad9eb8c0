#pragma once

#include <windows.h>

// Windows 8's event, which the headers leave out when built for Windows 7; Windows 7 ignores it.
#ifndef EVENT_OBJECT_LIVEREGIONCHANGED
#define EVENT_OBJECT_LIVEREGIONCHANGED 0x8019
#endif

struct IAccPropServices;

namespace bytally {

// A control whose text changes a screen reader reads as it changes: marked
// as a polite live region for UI Automation, with the live-region event
// raised after each change. Where the system cannot mark it (Wine answers
// E_NOTIMPL) the event is raised all the same, and nothing else differs.
class LiveRegion {
 public:
  LiveRegion() = default;
  ~LiveRegion();
  LiveRegion(const LiveRegion&) = delete;
  LiveRegion& operator=(const LiveRegion&) = delete;

  // Once, after the control is created.
  void Mark(HWND control);
  // Before the control is destroyed: the mark is taken off it.
  void Unmark();
  // The control's text has just changed.
  void Changed() const;

 private:
  HWND control_ = nullptr;
  IAccPropServices* services_ = nullptr;
  bool comStarted_ = false;
};

}  // namespace bytally
