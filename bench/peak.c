/* Runs a command and writes the most memory it held (its maximum resident
   size in KiB) into a file: peak FILE PROGRAM [ARG]...
   A small process of its own, since a child's peak starts from the size of
   the process that forked it. Status 1 when the command fails. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) return 2;
  fprintf(out, "%ld\n", usage.ru_maxrss);
  return fclose(out) == 0 ? 0 : 2;
}
