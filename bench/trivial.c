/* The yardstick for start-up time: a C program that writes one line. */
#include <stdio.h>

int main(void) {
  puts("trivial: done");
  return 0;
}
