// The test support library: running the built programs, fixtures, private
// namespaces, the syscall fence, loop devices and the shared expectations.
#pragma once

#include "fenko/testing/accounts.hpp"
#include "fenko/testing/bytes.hpp"
#include "fenko/testing/devices.hpp"
#include "fenko/testing/expect.hpp"
#include "fenko/testing/fixtures.hpp"
#include "fenko/testing/hardware.hpp"
#include "fenko/testing/process.hpp"
#include "fenko/testing/pty.hpp"
#include "fenko/testing/records.hpp"
#include "fenko/testing/run.hpp"
