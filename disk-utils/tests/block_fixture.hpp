// Test helpers shared by the block-device control programs' tests: runs on a
// tmpfs behind the syscall fence.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fenko/testing.hpp"

namespace block_fixture {

// Options for a fenced run: the test's directory is covered by a fresh tmpfs
// holding `entries`, so a request that got past the fence would still reach
// nothing but files the kernel refuses it on.
inline fenko::testing::RunOptions fenced_tmpfs(const fenko::testing::TempDir& dir,
                                               std::map<std::string, std::string> entries,
                                               std::vector<fenko::testing::FenceRule> fence) {
  fenko::testing::RunOptions o;
  o.trees[dir.path()] = std::move(entries);
  o.fence = std::move(fence);
  return o;
}

}  // namespace block_fixture
