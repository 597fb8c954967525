// The syscall fence: the seccomp filter the child installs, and the parent's
// answers to the calls it stops.
#pragma once

#include <linux/filter.h>

#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing/run.hpp"

namespace fenko::testing::detail {

// The filter: calls named by a rule go to the parent as notifications, all
// other calls pass. Unknown names throw.
std::vector<sock_filter> build_filter(const std::vector<FenceRule>& rules);

// Answers one stopped call as its rule says and records it.
void serve_notification(int listener, const std::vector<FenceRule>& rules, std::vector<FencedCall>& calls);

// The listener descriptor the child sent over `sock` (it confirms that the
// fence stands); an empty descriptor when none has arrived.
UniqueFd receive_listener(int sock);

}  // namespace fenko::testing::detail
