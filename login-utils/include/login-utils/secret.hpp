// A typed password in memory: one buffer that is wiped when it is cleared,
// when it grows (the old buffer is wiped before it is freed) and when it goes.
// It always ends with a zero byte after its content, so the hashing call
// takes it without another copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace fenko::login_utils {

class Secret {
 public:
  Secret() = default;
  ~Secret() { clear(); }
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  void push_back(char c);
  void pop_back();
  // Wipes the content; the buffer is freed.
  void clear();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data(), size_}; }
  // The content followed by a zero byte.
  const char* c_str() const { return data(); }

 private:
  const char* data() const { return buffer_ ? buffer_.get() : ""; }

  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes of buffer_, the final zero included
};

}  // namespace fenko::login_utils
