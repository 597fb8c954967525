// The parent's preparation of a run, shared by the plain run and the
// terminal session: the child's plan from the run options, the descriptors.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child.hpp"
#include "fenko/files.hpp"
#include "fenko/testing/fixtures.hpp"
#include "fenko/testing/run.hpp"

namespace fenko::testing::detail {

// Throws std::runtime_error("fenko-testing: {what}: {errno text}").
[[noreturn]] void harness_errno(const std::string& what);

// The test process itself must have descriptors 0-2 open, or the pipes made
// for a child could land on them.
void prepare_test_process();
std::vector<std::string> default_env();

std::pair<UniqueFd, UniqueFd> make_pipe();         // read end, write end
std::pair<UniqueFd, UniqueFd> make_socket_pair();  // datagram sockets
std::pair<UniqueFd, UniqueFd> make_seqpacket_pair();
void set_nonblocking(int fd);
// Reads what is there; false at the end of input (or EIO from a
// pseudo-terminal whose other side is gone).
bool drain(int fd, std::string& into);

// The plan from the options: argv, environment, fixture files (written into
// `fixtures`, which must live until the child has set up) and binds, trees,
// working directory, input choices and privileges. `o` must outlive the plan.
void plan_run(const std::string& path, const RunOptions& o, ChildPlan& plan,
              std::optional<TempDir>& fixtures);

// The terminals a child with a private devpts instance sends (see
// ChildPlan): `count` descriptors, or none when the child ended (a failed
// set-up) or sent nothing within `limit`.
std::vector<UniqueFd> receive_terminals(int sock, std::size_t count, std::chrono::milliseconds limit);
// The test's terminals once the program has ended: what is left on each
// master is added to the output, the mode and owner come from the slave.
// `fds` holds each terminal's master and slave, in order.
void finish_terminals(const std::vector<UniqueFd>& fds, std::vector<TerminalResult>& results);

// A pseudo-terminal master of the given size; `slave_name` gets its slave.
UniqueFd open_pty(unsigned short rows, unsigned short cols, std::string& slave_name);

}  // namespace fenko::testing::detail
