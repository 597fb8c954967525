// Random bytes from the kernel's random source (getrandom), the one source of
// randomness of every program here.
#pragma once

#include <cstdint>
#include <span>

#include "fenko/error.hpp"

namespace fenko {

// Fills `out` completely; the error is that of the system call.
Result<void> random_bytes(std::span<std::uint8_t> out);

}  // namespace fenko
