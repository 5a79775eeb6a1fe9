// Times programs from exec to their first top-level window being mapped, and reads
// their peak memory, on the current X display. Runs are interleaved so every program
// meets the same machine. A MapNotify is waited for with Xlib: polling for the window
// (as `xdotool search --sync` does, every half second) could not time this.
//
// Usage: startup_timer RUNS PROGRAM...   (the first program is compared with the others)
#include "x11_delete_window.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TSample {
  double StartMs;
  double PeakRssMiB;
};

TSample RunOnce(Display *Dpy, const char *Program) {
  XSelectInput(Dpy, DefaultRootWindow(Dpy), SubstructureNotifyMask);
  XSync(Dpy, True); // drop what earlier runs left
  const auto Start = std::chrono::steady_clock::now();
  const pid_t Child = fork();
  if (Child == 0) {
    execl(Program, Program, static_cast<char *>(nullptr));
    _exit(127);
  }
  alarm(30); // a program that never maps a window ends the measurement
  Window Mapped = 0;
  while (Mapped == 0) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    if (Event.type == MapNotify && !Event.xmap.override_redirect)
      Mapped = Event.xmap.window;
  }
  const auto End = std::chrono::steady_clock::now();
  alarm(0);
  // Let the first paint finish so both programs reach their working size.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  SendDeleteWindow(Dpy, Mapped);

  int ExitStatus = 0; // not "Status": Xlib defines that as a macro
  rusage Usage{};
  wait4(Child, &ExitStatus, 0, &Usage);
  if (!WIFEXITED(ExitStatus) || WEXITSTATUS(ExitStatus) != 0) {
    std::fprintf(stderr, "%s did not exit cleanly (status %d)\n", Program, ExitStatus);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(End - Start).count(),
          static_cast<double>(Usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t N = Values.size();
  return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_timer RUNS PROGRAM...\n");
    return 2;
  }
  const int Runs = std::atoi(argv[1]);
  const std::vector<const char *> Programs(argv + 2, argv + argc);
  Display *Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) {
    std::fprintf(stderr, "startup_timer: no X display (run it under xvfb-run)\n");
    return 1;
  }

  std::vector<std::vector<double>> Times(Programs.size()), Rss(Programs.size());
  RunOnce(Dpy, Programs[0]); // warm the file cache for everyone
  for (int Run = 0; Run < Runs; ++Run)
    for (std::size_t P = 0; P < Programs.size(); ++P) {
      const TSample Sample = RunOnce(Dpy, Programs[P]);
      Times[P].push_back(Sample.StartMs);
      Rss[P].push_back(Sample.PeakRssMiB);
    }

  std::printf("%d interleaved runs each; medians of exec to window mapped, and of peak RSS\n",
              Runs);
  const double BaseTime = Median(Times[0]), BaseRss = Median(Rss[0]);
  for (std::size_t P = 0; P < Programs.size(); ++P) {
    const double T = Median(Times[P]), R = Median(Rss[P]);
    std::printf("  %-40s %7.1f ms %7.1f MiB", Programs[P], T, R);
    if (P > 0)
      std::printf("   ratio first/this: time %.2f, peak RSS %.2f", BaseTime / T, BaseRss / R);
    std::printf("\n");
  }
  XCloseDisplay(Dpy);
  return 0;
}
