// The library's own probe program (fenko_probe.cpp), through the same rule as
// the built programs: a copy every user can reach when the build lies in a
// directory others cannot search.
#pragma once

#include <string>

#include "fenko/testing/run.hpp"

inline std::string probe_path() {
  return fenko::testing::reachable_path(FENKO_PROBE);
}
