// The resident set of this process now, rather than its peak so far: the base a
// benchmark's growth in memory is measured from.
#pragma once

#include <unistd.h>

#include <fstream>

inline double RssBytes() {
  std::ifstream Statm("/proc/self/statm");
  double Pages = 0, Resident = 0;
  Statm >> Pages >> Resident;
  return Resident * double(sysconf(_SC_PAGESIZE));
}
