/* The yardstick for start-up time: a C program that writes one line. Built
   with FENKO_TRIVIAL_CRYPT it also needs the hashing library, as the programs
   that check passwords do. */
#include <stdio.h>
#ifdef FENKO_TRIVIAL_CRYPT
#include <crypt.h>
#endif

int main(int argc, char** argv) {
#ifdef FENKO_TRIVIAL_CRYPT
  /* Never taken by the benchmark: it only makes the library needed. */
  if (argc > 2) puts(crypt(argv[1], argv[2]));
#else
  (void)argc;
  (void)argv;
#endif
  puts("trivial: done");
  return 0;
}
