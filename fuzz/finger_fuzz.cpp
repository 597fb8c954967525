// The finger field of any content, as chfn splits it into items, joins them
// back and checks a value given for an item, against a model of the rule:
// the items are the texts between the commas, and a value may hold no ':',
// no ',' and no byte below 0x20 or 0x7F.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "login-utils/finger.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  namespace finger = fenko::login_utils::finger;

  std::vector<std::string> expected(1);
  for (const char c : input) {
    if (c == ',')
      expected.emplace_back();
    else
      expected.back().push_back(c);
  }
  const std::vector<std::string> items = finger::split(input);
  FUZZ_CHECK(items == expected);
  FUZZ_CHECK(finger::join(items) == input);

  bool acceptable = true;
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ':' || byte == ',' || byte < 0x20 || byte == 0x7F) acceptable = false;
  }
  FUZZ_CHECK(finger::acceptable(input) == acceptable);
  // Every acceptable item keeps its place when the field is rebuilt.
  for (const std::string& item : items) {
    if (!finger::acceptable(item)) continue;
    std::vector<std::string> rebuilt = {item, "", "", ""};
    FUZZ_CHECK(finger::split(finger::join(rebuilt)) == rebuilt);
  }
  return 0;
}
