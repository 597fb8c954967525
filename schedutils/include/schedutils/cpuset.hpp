// The two text forms of a set of CPUs 0 to 63: the cpu mask (hexadecimal)
// and the cpu list ("0-3,5,7"). Bit n of a mask stands for CPU n.
#pragma once

#include <sched.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fenko::schedutils {

// The mask a text names. Every leading "0x" is removed (repeatedly, lower-case
// "x" only); the rest must be hexadecimal digits of either case after at most
// one "+", with a value that fits in 64 bits. Any other text gives 0xff.
std::uint64_t parse_mask(std::string_view text);

// The mask a cpu list names, item by item, never failing: items split at ",",
// trimmed of white space; "a-b" adds CPUs a to b (the end lowered to 63, a
// start or end that is no unsigned decimal number counts as 0, nothing when
// a > b); a single number below 64 adds that CPU; anything else is dropped.
// Expects valid UTF-8 (as every command-line word is).
std::uint64_t parse_affinity_list(std::string_view text);

// The CPUs of the mask in ascending order: runs of two or more as
// "first-last", others as the number, joined by ","; empty for no CPU.
std::string mask_to_cpu_list(std::uint64_t mask);

// The mask in lower-case hexadecimal without prefix or leading zeros ("0").
std::string mask_to_hex(std::uint64_t mask);

// The kernel's 128-byte CPU set: only CPUs 0 to 63 are set from a mask, and
// only they are read back (CPUs 64 and above are dropped).
cpu_set_t to_cpu_set(std::uint64_t mask);
std::uint64_t to_mask(const cpu_set_t& set);

}  // namespace fenko::schedutils
