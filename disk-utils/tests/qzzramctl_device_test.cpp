// zramctl on a real zram device that the test adds through zram-control and
// removes again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"
#include "fenko/text.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;
using fenko::testing::ZramDevice;
using Tree = std::map<std::string, std::string>;

TEST(Zramctl, RealDeviceTakesTheAlgorithmBeforeTheSize) {
  skip_unless_root();
  // A machine without a usable zram-control skips the test instead of failing it.
  if (!ZramDevice::control_usable()) GTEST_SKIP() << "zram-control is missing or closed here";
  ZramDevice zram;
  if (!zram.ok()) GTEST_SKIP() << "zram-control added no new device";
  const std::string dev = zram.path();
  // The kernel accepts a new algorithm only while the device has no size, so the test has to start
  // from 0.
  ASSERT_EQ(zram.attribute("disksize"), "0");

  // Pick an offered algorithm other than the current one where there is one.
  const std::string offered = zram.attribute("comp_algorithm");
  std::string algorithm;
  // The current algorithm stands in brackets: from "lzo [lzo-rle] lz4" this takes "lzo". With a
  // single offer such as "[lzo]" no word qualifies and the brackets are cut off below.
  for (std::string_view word : fenko::split_white(offered))
    if (!word.starts_with('[')) {
      algorithm = std::string(word);
      break;
    }
  if (algorithm.empty() && offered.starts_with('[') && offered.ends_with(']'))
    algorithm = offered.substr(1, offered.size() - 2);
  ASSERT_FALSE(algorithm.empty()) << offered;

  // The size comes first on the command line on purpose. Writing in that order would make the
  // algorithm fail, so success shows that the program sets the algorithm first.
  RunResult res = fenko::testing::run("qzzramctl", {"-s", "1M", "-a", algorithm, dev});
  fenko::testing::expect_result(res, "", "", 0);
  EXPECT_EQ(zram.attribute("disksize"), "1048576");
  EXPECT_NE(zram.attribute("comp_algorithm").find("[" + algorithm + "]"), std::string::npos);

  // Once sized, the kernel refuses a new algorithm.
  res = fenko::testing::run("qzzramctl", {"-a", algorithm, dev});
  EXPECT_EQ(res.err, "zramctl: " + dev + ": algorithm: Device or resource busy (os error 16)\n");
  EXPECT_EQ(res.status, 1);

  res = fenko::testing::run("qzzramctl", std::vector<std::string>{});
  EXPECT_EQ(res.status, 0);
  // Searches for the one line rather than comparing the whole output, because the machine may have
  // other zram devices.
  EXPECT_NE(res.out.find(fenko::pad_right(dev, 12) + " " + fenko::pad_left("1M", 12) + " " +
                         fenko::pad_right(algorithm, 16) + "\n"),
            std::string::npos)
      << res.out;

  // A missing attribute is an error, never a new file.
  const std::string streams = "/sys/block/" + zram.name() + "/max_comp_streams";
  // Checked just where the kernel offers no such attribute; the second access call confirms that
  // the failed write left no file behind.
  if (::access(streams.c_str(), F_OK) != 0) {
    res = fenko::testing::run("qzzramctl", {"-t", "2", dev});
    EXPECT_EQ(res.err, "zramctl: " + dev + ": streams: No such file or directory (os error 2)\n");
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(::access(streams.c_str(), F_OK), 0);
  }

  // A reset brings the size back to 0.
  res = fenko::testing::run("qzzramctl", {"-r", dev});
  EXPECT_EQ(res.err, "");
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(zram.attribute("disksize"), "0");
}

}  // namespace
