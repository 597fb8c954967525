/*
 * Lists the known signatures whose magic stands at its offset in the head, in table order, with
 * several entries if several match.
 */
#include "misc-utils/signatures.hpp"

namespace fenko::misc_utils::signatures {

std::vector<const Signature*> find_signatures(std::string_view head) {
  std::vector<const Signature*> found;
  for (const Signature& sig : kSignatures) {
    // This also keeps substr from throwing on an offset beyond the head.
    if (sig.offset + sig.magic.size() > head.size()) continue;
    if (head.substr(sig.offset, sig.magic.size()) == sig.magic) found.push_back(&sig);
  }
  return found;
}

}  // namespace fenko::misc_utils::signatures
