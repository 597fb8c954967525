// Kernel tables of /proc/sysvipc for the ipcs and lsipc tests: the kernel's
// header lines, full rows, short rows and an empty line.
#pragma once

#include <map>
#include <string>

namespace sysvipc_fixture {

// Shared memory: two full rows (the second with a key wider than ipcs's
// column), one of seven fields, one of six, an empty line.
inline const std::string kShm =
    "       key      shmid perms                  size  cpid  lpid nattch   uid   gid  cuid  cgid      atime "
    "     "
    "dtime      ctime                   rss                  swap\n"
    "         0          0   644                  4096  1234     0      0     0     0     0     0          0 "
    "      "
    "   0 1700000000                     0                     0\n"
    "1234567890123 98304 600 2000000 77 78 2 1000 1000 1000 1000 0 0 0 0 0\n"
    "         5         10   666                  1536     1     1      3\n"
    "         6         11   666                  1536     1     1\n"
    "\n";
// Semaphores: a full row, one of five fields, one of four.
inline const std::string kSem =
    "       key      semid perms      nsems   uid   gid  cuid  cgid      otime      ctime\n"
    "         0          0   600          2     0     0     0     0          0 1700000000\n"
    "        42          1   666        250  1000\n"
    "        43          2   666         10\n";
// Message queues: a full row, one of eight fields, one of seven, an empty line.
inline const std::string kMsg =
    "       key      msqid perms      cbytes       qnum lspid lrpid   uid   gid  cuid  cgid      stime      "
    "rtime      "
    "ctime\n"
    "         0          0   644           0          0     0     0     0     0     0     0          0       "
    "   0 "
    "1700000000\n"
    "         7          3   600     5000000         12    10    11  1000\n"
    "\n"
    "         8          4   600         100          1    10    11\n";

// The three as a tree over /proc/sysvipc.
inline const std::map<std::string, std::string> kTables = {{"shm", kShm}, {"sem", kSem}, {"msg", kMsg}};

}  // namespace sysvipc_fixture
