// Times the window's start: from the spawn of the process to its window
// mapped on the X display, and to its first paint (its green in a corner),
// Bytally's window against a bare Qt 6 window with the same controls
// (bare_window), interleaved run by run; prints medians.
//   window_start_bench [runs]     (needs DISPLAY; make bench runs it under xvfb-run)
// BYTALLY_BASELINE_WINDOW=/path/to/an/older/bytally adds that build.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRuns = 21;
constexpr int kWaitMs = 10'000;
constexpr double kGoal = 1.1;
constexpr double kMillisecondsPerSecond = 1000.0;

// The form's green, and a pixel of the form that no control covers.
constexpr unsigned long kGreen = 0x008000;
constexpr int kCornerPixel = 2;

struct Program {
  std::string label;
  std::string path;
  std::vector<double> mapped;
  std::vector<double> painted;
};

using Clock = std::chrono::steady_clock;

// The next top-level window mapped; None after kWaitMs.
Window WaitForMap(Display* display, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) return event.xmap.window;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 10);
  }
  return None;
}

// Waits until the window's corner shows the form's green: its first paint.
bool WaitForPaint(Display* display, Window window, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    XImage* image = XGetImage(display, window, kCornerPixel, kCornerPixel, 1, 1, AllPlanes, ZPixmap);
    bool green = image != nullptr && XGetPixel(image, 0, 0) == kGreen;
    if (image != nullptr) XDestroyImage(image);
    if (green) return true;
    usleep(200);
  }
  return false;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Starts the program, times it to its window mapped and painted, and ends it; false when no window came.
bool TimeStart(Display* display, Program& program) {
  XSync(display, True);  // drops events of the runs before
  std::vector<char*> argv{const_cast<char*>(program.path.c_str()), nullptr};
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(kWaitMs);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  Window window = WaitForMap(display, deadline);
  double mapped = Since(start);
  bool painted = window != None && WaitForPaint(display, window, deadline);
  program.mapped.push_back(mapped);
  program.painted.push_back(Since(start));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return painted;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_start_bench: no X display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  std::vector<Program> programs{{"bytally", BYTALLY_WINDOW_PATH, {}, {}}, {"bare Qt window", BARE_WINDOW_PATH, {}, {}}};
  if (const char* baseline = std::getenv("BYTALLY_BASELINE_WINDOW")) programs.push_back({"baseline", baseline, {}, {}});
  for (int run = -1; run < runs; ++run) {
    for (Program& p : programs) {
      if (!TimeStart(display, p)) {
        std::fprintf(stderr, "window_start_bench: %s showed no window\n", p.path.c_str());
        return 1;
      }
      // The first round warms the cache of every library and is not counted.
      if (run < 0) {
        p.mapped.clear();
        p.painted.clear();
      }
    }
  }
  const double bare = Median(programs[1].mapped);
  const double barePainted = Median(programs[1].painted);
  std::printf("\nThe window's start from the spawn, medians of %d interleaved runs:\n", runs);
  for (const Program& p : programs) {
    double mapped = Median(p.mapped), painted = Median(p.painted);
    std::printf("  %-16s mapped %6.1f ms (%.2f x the bare window), painted %6.1f ms (%.2f x)\n", p.label.c_str(),
                mapped * kMillisecondsPerSecond, mapped / bare, painted * kMillisecondsPerSecond,
                painted / barePainted);
  }
  double ratio = Median(programs[0].mapped) / bare;
  std::printf("  goal, mapped <= %.1f x the bare window: %s\n", kGoal, ratio <= kGoal ? "met" : "not met");
  XCloseDisplay(display);
  return 0;
}
