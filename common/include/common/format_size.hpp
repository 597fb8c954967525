// Byte counts as short human-readable texts ("512B", "1.5K", "16.0E").
#pragma once

#include <cstdint>
#include <string>

namespace fenko {

// Binary steps K, M, G, T, P, E; no blank before the unit; one decimal when
// the value is not whole (rounded to the nearest tenth, ties to even), and
// always one decimal in E.
std::string format_size(std::uint64_t bytes);

}  // namespace fenko
