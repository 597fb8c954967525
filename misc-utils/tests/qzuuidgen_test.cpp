// uuidgen: the random default, the time-based recipe against the clock, and a
// random source that cannot be read (stopped by the syscall fence).
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/uuid.hpp"

namespace {

using fenko::testing::expect_result;
using fenko::testing::RunOptions;

// The UUID of a run that printed one line and nothing else.
fenko::Uuid printed_uuid(const fenko::testing::RunResult& r) {
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // 36 characters of UUID text and the newline make 37. A failed EXPECT does not return, so the
  // parse below still runs on a line of the wrong size.
  EXPECT_EQ(r.out.size(), 37u);
  EXPECT_EQ(r.out.back(), '\n');
  const auto uuid = fenko::parse_uuid(r.out.substr(0, 36));
  EXPECT_TRUE(uuid.has_value());
  if (uuid) {
    EXPECT_EQ(uuid->text() + "\n", r.out);  // lower case, hyphenated
  }
  return uuid.value_or(fenko::Uuid{});
}

// Seconds since 1970 in a time-based UUID's time fields.
std::int64_t seconds_of(const fenko::Uuid& u) {
  // The high half of byte 6 is the version, not time, so the mask drops it: bytes 0x1e 0xb2 give
  // 0xeb2.
  std::uint64_t ticks = (static_cast<std::uint64_t>(u.bytes[6]) & 0x0F) << 8 | u.bytes[7];
  // The text order puts the low part of the time first, so bytes 4 and 5 are appended before 0 to
  // 3, filling 60 bits from the top down.
  for (std::size_t i : {4u, 5u, 0u, 1u, 2u, 3u}) ticks = ticks << 8 | u.bytes[i];
  // Ticks are 100 ns, ten million a second; the subtraction moves their start from 1582 to 1970,
  // and the division drops the fraction.
  return static_cast<std::int64_t>((ticks - 0x01B21DD213814000ULL) / 10'000'000U);
}

TEST(Uuidgen, RandomByDefaultAndDifferent) {
  const auto a = printed_uuid(fenko::testing::run("qzuuidgen", std::vector<std::string>{}));
  const auto b = printed_uuid(fenko::testing::run("qzuuidgen", {"-r"}));
  for (const auto& u : {a, b}) {
    EXPECT_EQ(u.version(), 4u);
    EXPECT_EQ(u.variant(), fenko::UuidVariant::rfc4122);
  }
  EXPECT_NE(a, b);
}

TEST(Uuidgen, TimeBasedFromTheClock) {
  // Read once before four runs, so the 5 seconds allowed below must cover all of them.
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // "-t" wins over "-r" in either order, while qzuuidd given both prints a random UUID.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-t"}, {"--time"}, {"-r", "-t"}, {"-tr"}}) {
    SCOPED_TRACE(args.front());
    const auto u = printed_uuid(fenko::testing::run("qzuuidgen", args));
    const std::string text = u.text();
    EXPECT_EQ(text[14], '1');
    // Offset 19 is where the fourth group starts (8+1+4+1+4+1). The clock sequence is fixed at
    // zero under the variant bits, and the node is the ASCII bytes of "Fenko1".
    EXPECT_EQ(text.substr(19), "8000-46656e6b6f31");
    EXPECT_LE(std::abs(seconds_of(u) - now), 5);
  }
}

TEST(Uuidgen, RandomSourceUnreadable) {
  RunOptions o;
  o.fence = {{.syscall = "getrandom", .error = EIO}};
  expect_result(fenko::testing::run("qzuuidgen", o), "", "uuidgen: Input/output error (os error 5)\n", 1);
}

TEST(Uuidgen, UsageErrors) {
  fenko::testing::expect_usage_errors("qzuuidgen", {{"x"}, {"-x"}, {"-t", "x"}, {"--time=1"}});
}

TEST(Uuidgen, Help) {
  fenko::testing::expect_help("qzuuidgen",
                              "Create a new UUID value\n\n"
                              "Usage: qzuuidgen [OPTIONS]\n\n"
                              "Options:\n"
                              "  -r, --random  Generate random UUID (v4)\n"
                              "  -t, --time    Generate time-based UUID (v1)\n"
                              "  -h, --help    Print help\n");
}

}  // namespace
