// Password hashes for the tests, made with the system's hashing library when
// the test sets up (never taken from the machine's own files).
#pragma once

#include <crypt.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace login_fixture {

// A hash of `password` by the method named by `prefix` ("$6$" SHA-512,
// "$y$" yescrypt, "$5$" SHA-256), with a fresh salt.
inline std::string make_hash(std::string_view password, const char* prefix = "$6$") {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (::crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting) == nullptr)
    throw std::runtime_error("crypt_gensalt_rn failed");
  struct crypt_data work{};
  const std::string key(password);
  const char* hashed = ::crypt_rn(key.c_str(), setting, &work, sizeof work);
  if (hashed == nullptr) throw std::runtime_error("crypt_rn failed");
  return hashed;
}

}  // namespace login_fixture
