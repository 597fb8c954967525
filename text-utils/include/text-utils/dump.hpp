// The two line layouts of hexdump: 16 bytes a line, as little-endian 16-bit
// words (the default) or as the canonical table of bytes and characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/error.hpp"

namespace fenko::text_utils {

// The input seen as one byte sequence, of which only the dumped part (from
// `skip`, at most `length` bytes) is kept; the rest is counted only.
class DumpCollector {
 public:
  DumpCollector(std::uint64_t skip, std::optional<std::uint64_t> length);

  // Once this holds the dump is known: every byte of it is in hand, and so is
  // the byte after the skip that shows the dump is written at all.
  bool complete() const { return bounded_ && seen_ >= end_ && seen_ > skip_; }

  // Reads fd to its end. A stream is read one read(2) at a time, each asking
  // for no more than the dump still lacks, and left as soon as the dump is
  // complete: a pipe whose writer stays open, or a terminal, gives the bytes
  // it has and its dump is not held up waiting for more. Other files are
  // read in whole blocks.
  Result<void> read_from(int fd, bool stream);

  // The next `n` bytes of the input.
  void add(const char* data, std::size_t n);

  // Room for an input of `total` bytes, so that a large file is read into a
  // buffer of its own size rather than one grown by doubling (which holds up
  // to twice the input). Only a hint: an input that turns out longer or
  // shorter is read all the same.
  void reserve_input(std::uint64_t total);

  // How many bytes one read of a stream asks for: what the dump still lacks
  // (with a length of 0 at the skip, the one byte that shows there is a
  // dump), at most a block.
  std::size_t wanted() const;

  bool anything_after_skip() const { return seen_ > skip_; }
  const std::string& kept() const { return kept_; }

 private:
  std::uint64_t skip_;
  std::uint64_t end_;
  bool bounded_;
  std::uint64_t seen_ = 0;
  std::string kept_;
};

// One line of 1 to 16 bytes at `offset`, with its "\n", appended to `out`.
void append_dump_line(std::string& out, std::string_view bytes, std::uint64_t offset, bool canonical);
// The same line on its own.
std::string dump_line(std::string_view bytes, std::uint64_t offset, bool canonical);
// The line after the last one, holding the dump size.
std::string dump_end_line(std::uint64_t size, bool canonical);

}  // namespace fenko::text_utils
