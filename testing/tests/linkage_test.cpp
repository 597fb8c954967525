// Every program needs only the C library and the dynamic loader at run time
// (and the libraries the program table gives it): the DT_NEEDED entries of
// each binary's dynamic section, read from the ELF file.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace ft = fenko::testing;

namespace {

template <typename T>
std::optional<T> read_at(const std::string& data, std::uint64_t offset) {
  if (offset > data.size() || data.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, data.data() + offset, sizeof(T));
  return value;
}

struct Linkage {
  bool valid = false;
  std::string interpreter;  // the PT_INTERP path
  std::vector<std::string> needed;
};

// A 64-bit little-endian ELF file: the dynamic segment's DT_NEEDED names,
// found in the string table that DT_STRTAB points at (a virtual address,
// mapped back to the file through the loadable segments).
Linkage read_linkage(const std::string& path) {
  Linkage out;
  std::string data = ft::read_bytes(path);
  auto eh = read_at<Elf64_Ehdr>(data, 0);
  if (!eh || std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
      eh->e_ident[EI_DATA] != ELFDATA2LSB || eh->e_phentsize != sizeof(Elf64_Phdr))
    return out;
  std::vector<Elf64_Phdr> loads;
  std::optional<Elf64_Phdr> dynamic;
  for (unsigned i = 0; i < eh->e_phnum; ++i) {
    auto ph = read_at<Elf64_Phdr>(data, eh->e_phoff + std::uint64_t{i} * sizeof(Elf64_Phdr));
    if (!ph) return out;
    if (ph->p_type == PT_LOAD) loads.push_back(*ph);
    if (ph->p_type == PT_DYNAMIC) dynamic = *ph;
    if (ph->p_type == PT_INTERP && ph->p_offset < data.size())
      out.interpreter = data.substr(ph->p_offset, data.find('\0', ph->p_offset) - ph->p_offset);
  }
  if (!dynamic) {
    out.valid = true;  // a static binary needs nothing
    return out;
  }
  std::vector<std::uint64_t> needed_offsets;
  std::optional<std::uint64_t> strtab_addr;
  for (std::uint64_t off = dynamic->p_offset;
       off + sizeof(Elf64_Dyn) <= dynamic->p_offset + dynamic->p_filesz; off += sizeof(Elf64_Dyn)) {
    auto dyn = read_at<Elf64_Dyn>(data, off);
    if (!dyn) return out;
    if (dyn->d_tag == DT_NULL) break;
    if (dyn->d_tag == DT_NEEDED) needed_offsets.push_back(dyn->d_un.d_val);
    if (dyn->d_tag == DT_STRTAB) strtab_addr = dyn->d_un.d_ptr;
  }
  if (!strtab_addr) return out;
  std::optional<std::uint64_t> strtab;
  for (const auto& ph : loads) {
    if (*strtab_addr >= ph.p_vaddr && *strtab_addr < ph.p_vaddr + ph.p_filesz)
      strtab = ph.p_offset + (*strtab_addr - ph.p_vaddr);
  }
  if (!strtab) return out;
  for (std::uint64_t n : needed_offsets) {
    std::uint64_t at = *strtab + n;
    if (at >= data.size()) return out;
    std::size_t end = data.find('\0', at);
    if (end == std::string::npos) return out;
    out.needed.push_back(data.substr(at, end - at));
  }
  out.valid = true;
  return out;
}

// The extra run-time libraries that cmake/programs.cmake gives each program
// ("qzlogin|login|crypt"), as shared object names.
std::map<std::string, std::set<std::string>> table_libraries() {
  const std::map<std::string, std::string> shared = {{"crypt", "libcrypt.so.1"}, {"m", "libm.so.6"}};
  std::map<std::string, std::set<std::string>> out;
  std::string table = ft::read_bytes(ft::source_dir() + "/cmake/programs.cmake");
  for (std::size_t q = table.find('"'); q != std::string::npos; q = table.find('"', q + 1)) {
    std::size_t end = table.find('"', q + 1);
    if (end == std::string::npos) break;
    std::string entry = table.substr(q + 1, end - q - 1);
    q = end;
    std::size_t bar1 = entry.find('|');
    std::size_t bar2 = bar1 == std::string::npos ? bar1 : entry.find('|', bar1 + 1);
    if (bar2 == std::string::npos) continue;
    std::set<std::string>& libs = out[entry.substr(0, bar1)];
    std::string rest = entry.substr(bar2 + 1);
    for (std::size_t start = 0; start <= rest.size();) {
      std::size_t semi = rest.find(';', start);
      std::string lib = rest.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (auto it = shared.find(lib); it != shared.end()) libs.insert(it->second);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
  }
  return out;
}

TEST(Linkage, ReaderFindsTheCLibraryOfADynamicBinary) {
  Linkage probe = read_linkage(FENKO_PROBE);
  ASSERT_TRUE(probe.valid);
  EXPECT_TRUE(probe.interpreter.starts_with("/")) << probe.interpreter;
  EXPECT_NE(std::find(probe.needed.begin(), probe.needed.end(), "libc.so.6"), probe.needed.end());
}

TEST(Linkage, ProgramsNeedOnlyTheCLibraryAndTheirTableLibraries) {
  if (ft::sanitized_build()) GTEST_SKIP() << "sanitizer builds add their run-time libraries";
#ifndef __OPTIMIZE__
  GTEST_SKIP() << "unoptimised builds call math routines that optimised ones inline";
#endif
  auto extras = table_libraries();
  EXPECT_EQ(extras["qzlogin"], std::set<std::string>{"libcrypt.so.1"});
  for (const auto& program : ft::all_programs()) {
    std::string name(program.binary);
    SCOPED_TRACE(name);
    Linkage linkage = read_linkage(ft::bin_path(name));
    ASSERT_TRUE(linkage.valid);
    std::set<std::string> allowed = extras[name];
    allowed.insert("libc.so.6");
    // The loader itself may be named too (the static C++ runtime asks it for
    // thread-local storage and unwind tables).
    allowed.insert(linkage.interpreter.substr(linkage.interpreter.rfind('/') + 1));
    for (const auto& lib : linkage.needed) EXPECT_TRUE(allowed.contains(lib)) << "needs " << lib;
    EXPECT_NE(std::find(linkage.needed.begin(), linkage.needed.end(), "libc.so.6"), linkage.needed.end());
  }
}

}  // namespace
