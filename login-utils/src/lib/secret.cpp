/*
 * A growing, NUL-terminated character buffer that wipes its memory before giving it up. Growth
 * copies into a new block and wipes the old one, and moves leave the source empty.
 */
#include "login-utils/secret.hpp"

#include <string.h>

#include <utility>

namespace fenko::login_utils {

Secret::Secret(Secret&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    // Wiped first, because the assignment below would free the old block with its contents intact.
    clear();
    buffer_ = std::move(other.buffer_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void Secret::push_back(char c) {
  // One place is kept for the NUL: 64 bytes hold 63 characters, and the 64th doubles the block to
  // 128.
  if (size_ + 1 >= capacity_) {
    const std::size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
    auto grown = std::make_unique<char[]>(capacity);
    if (buffer_) {
      ::memcpy(grown.get(), buffer_.get(), size_);
      ::explicit_bzero(buffer_.get(), capacity_);
    }
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }
  buffer_[size_++] = c;
  buffer_[size_] = '\0';
}

void Secret::pop_back() {
  if (size_ == 0) return;
  buffer_[--size_] = '\0';
}

void Secret::clear() {
  if (buffer_) ::explicit_bzero(buffer_.get(), capacity_);
  buffer_.reset();
  size_ = 0;
  capacity_ = 0;
}

}  // namespace fenko::login_utils
