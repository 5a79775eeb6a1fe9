// Times programs from exec to their first top-level window being mapped and from the
// window's close to the process's end, reads their peak memory, and counts the
// instructions each runs from exec to its window's first expose under callgrind, on the
// current X display. Runs are interleaved so every program meets the same machine. A
// MapNotify is waited for with Xlib: polling for the window (as `xdotool search --sync`
// does, every half second) could not time this. Under a window manager the window is
// found as the one it reparents into its frame, and closed as its close button would.
//
// Usage: startup_timer [--counted N] RUNS PROGRAM...
//   the first program is compared with the others; N runs of each under callgrind
//   (default 3, 0 for none; skipped where valgrind is not installed)
#include "x11_delete_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point From, Clock::time_point To) {
  return std::chrono::duration<double, std::milli>(To - From).count();
}

struct TSample {
  double StartMs;
  double CloseMs; // from the close request to the process's end
  double PeakRssMiB;
};

// Starts Argv and waits for its first top-level window to be shown: mapped itself, or,
// under a window manager, the frame it was reparented into mapped. Returns the window
// to close (the program's own), or 0 when the child ended first.
Window WaitForWindow(Display *Dpy, pid_t Child) {
  Window Client = 0, Frame = 0;
  for (;;) {
    while (XPending(Dpy) == 0) {
      int ExitStatus = 0;
      if (waitpid(Child, &ExitStatus, WNOHANG) == Child) {
        std::fprintf(stderr, "startup_timer: the program ended before it showed a window\n");
        std::exit(1);
      }
      pollfd Poll{ConnectionNumber(Dpy), POLLIN, 0};
      poll(&Poll, 1, 20);
    }
    XEvent Event;
    XNextEvent(Dpy, &Event);
    if (Event.type == ReparentNotify && Client == 0) {
      Client = Event.xreparent.window;
      Frame = Event.xreparent.parent;
    } else if (Event.type == MapNotify && !Event.xmap.override_redirect) {
      if (Frame == 0)
        return Event.xmap.window; // no window manager: the program's window itself
      if (Event.xmap.window == Frame)
        return Client;
    }
  }
}

void Exec(const std::vector<const char *> &Argv, bool Quiet) {
  if (Quiet) { // valgrind's own report
    const int Null = open("/dev/null", O_WRONLY);
    dup2(Null, STDERR_FILENO);
  }
  std::vector<char *> Args;
  for (const char *Arg : Argv)
    Args.push_back(const_cast<char *>(Arg));
  Args.push_back(nullptr);
  execvp(Args[0], Args.data());
  _exit(127);
}

void WaitForExit(pid_t Child, const char *Program, rusage &Usage) {
  int ExitStatus = 0; // not "Status": Xlib defines that as a macro
  wait4(Child, &ExitStatus, 0, &Usage);
  if (!WIFEXITED(ExitStatus) || WEXITSTATUS(ExitStatus) != 0) {
    std::fprintf(stderr, "%s did not exit cleanly (status %d)\n", Program, ExitStatus);
    std::exit(1);
  }
}

TSample RunOnce(Display *Dpy, const char *Program) {
  XSelectInput(Dpy, DefaultRootWindow(Dpy), SubstructureNotifyMask);
  XSync(Dpy, True); // drop what earlier runs left
  const auto Start = Clock::now();
  const pid_t Child = fork();
  if (Child == 0)
    Exec({Program}, false);
  alarm(30); // a program that never maps a window ends the measurement
  const Window Shown = WaitForWindow(Dpy, Child);
  const auto Mapped = Clock::now();
  alarm(0);
  // Let the first paint finish so both programs reach their working size.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto Close = Clock::now();
  SendDeleteWindow(Dpy, Shown);
  rusage Usage{};
  WaitForExit(Child, Program, Usage);
  return {MsBetween(Start, Mapped), MsBetween(Close, Clock::now()),
          static_cast<double>(Usage.ru_maxrss) / 1024.0};
}

// The "totals:" line of a callgrind profile, once the file is written whole; -1 before.
long long Totals(const std::string &Path) {
  std::ifstream File(Path);
  std::string Line;
  while (std::getline(File, Line))
    if (Line.rfind("totals: ", 0) == 0)
      return std::atoll(Line.c_str() + 8);
  return -1;
}

// Instructions from exec to the first expose event Qt handles for the window: callgrind
// writes a profile as that function is entered (part 1 of the run), and the program is
// then closed.
long long CountOnce(Display *Dpy, const char *Program, const std::string &Dir) {
  XSelectInput(Dpy, DefaultRootWindow(Dpy), SubstructureNotifyMask);
  XSync(Dpy, True);
  const std::string Out = Dir + "/callgrind.%p";
  const std::string OutArg = "--callgrind-out-file=" + Out;
  const pid_t Child = fork();
  if (Child == 0)
    Exec({"valgrind", "--tool=callgrind", OutArg.c_str(),
          "--dump-before=QGuiApplicationPrivate::processExposeEvent*", Program},
         true);
  alarm(300);
  const Window Shown = WaitForWindow(Dpy, Child);
  const std::string First = Dir + "/callgrind." + std::to_string(Child) + ".1";
  long long Count = -1;
  while ((Count = Totals(First)) < 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  alarm(0);
  SendDeleteWindow(Dpy, Shown);
  rusage Usage{};
  WaitForExit(Child, Program, Usage);
  return Count;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t N = Values.size();
  return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

bool HaveValgrind() {
  const pid_t Child = fork();
  if (Child == 0) {
    const int Null = open("/dev/null", O_WRONLY);
    dup2(Null, STDOUT_FILENO);
    dup2(Null, STDERR_FILENO);
    execlp("valgrind", "valgrind", "--version", static_cast<char *>(nullptr));
    _exit(127);
  }
  int ExitStatus = 0;
  waitpid(Child, &ExitStatus, 0);
  return WIFEXITED(ExitStatus) && WEXITSTATUS(ExitStatus) == 0;
}

} // namespace

int main(int argc, char **argv) {
  int Counted = 3;
  int First = 1;
  if (argc > 2 && std::strcmp(argv[1], "--counted") == 0) {
    Counted = std::atoi(argv[2]);
    First = 3;
  }
  if (argc - First < 2) {
    std::fprintf(stderr, "usage: startup_timer [--counted N] RUNS PROGRAM...\n");
    return 2;
  }
  const int Runs = std::atoi(argv[First]);
  const std::vector<const char *> Programs(argv + First + 1, argv + argc);
  Display *Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) {
    std::fprintf(stderr, "startup_timer: no X display (run it under xvfb-run)\n");
    return 1;
  }

  std::vector<std::vector<double>> Times(Programs.size()), Closes(Programs.size()),
      Rss(Programs.size());
  RunOnce(Dpy, Programs[0]); // warm the file cache for everyone
  for (int Run = 0; Run < Runs; ++Run)
    for (std::size_t P = 0; P < Programs.size(); ++P) {
      const TSample Sample = RunOnce(Dpy, Programs[P]);
      Times[P].push_back(Sample.StartMs);
      Closes[P].push_back(Sample.CloseMs);
      Rss[P].push_back(Sample.PeakRssMiB);
    }

  std::printf("%d interleaved runs each; medians of exec to window mapped, of close to exit, "
              "and of peak RSS\n",
              Runs);
  const double BaseTime = Median(Times[0]), BaseClose = Median(Closes[0]), BaseRss = Median(Rss[0]);
  for (std::size_t P = 0; P < Programs.size(); ++P) {
    const double T = Median(Times[P]), C = Median(Closes[P]), R = Median(Rss[P]);
    std::printf("  %-40s %7.1f ms %7.1f ms %7.1f MiB", Programs[P], T, C, R);
    if (P > 0)
      std::printf("   ratio first/this: time %.3f, close %.2f, peak RSS %.2f", BaseTime / T,
                  BaseClose / C, BaseRss / R);
    std::printf("\n");
  }

  if (Counted > 0 && !HaveValgrind()) {
    std::printf("no valgrind: instructions not counted\n");
  } else if (Counted > 0) {
    char Template[] = "/tmp/startup_timer.XXXXXX";
    const char *Dir = mkdtemp(Template);
    if (Dir == nullptr) {
      std::perror("startup_timer: mkdtemp");
      return 1;
    }
    std::vector<std::vector<double>> Counts(Programs.size());
    for (int Run = 0; Run < Counted; ++Run)
      for (std::size_t P = 0; P < Programs.size(); ++P)
        Counts[P].push_back(static_cast<double>(CountOnce(Dpy, Programs[P], Dir)));
    std::filesystem::remove_all(Dir);
    std::printf("%d interleaved runs each under callgrind; instructions from exec to the "
                "window's first expose (median, range)\n",
                Counted);
    const double Base = Median(Counts[0]);
    for (std::size_t P = 0; P < Programs.size(); ++P) {
      const auto [Low, High] = std::minmax_element(Counts[P].begin(), Counts[P].end());
      std::printf("  %-40s %8.2f M (%.2f to %.2f M)", Programs[P], Median(Counts[P]) / 1e6,
                  *Low / 1e6, *High / 1e6);
      if (P > 0)
        std::printf("   ratio first/this: %.3f", Base / Median(Counts[P]));
      std::printf("\n");
    }
  }
  XCloseDisplay(Dpy);
  return 0;
}
