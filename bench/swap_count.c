// Counts the frames a program shows: a preloaded wrapper around SDL's buffer swap that
// prints the count to the file named by SWAP_COUNT_FILE when the program exits. Used by
// bench/window_cpu.sh to compare builds that know nothing of it. With SWAP_FIRST_FILE set,
// the wall-clock time (seconds since the epoch) of the first swap is written there as it
// happens, for bench/window_startup.sh.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static unsigned long swaps = 0;

static void note_first_swap(void) {
  const char* path = getenv("SWAP_FIRST_FILE");
  if (!path) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%lld.%09ld\n", (long long)now.tv_sec, now.tv_nsec);
  fclose(f);
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*) = NULL;
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  if (++swaps == 1) note_first_swap();
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("SWAP_COUNT_FILE");
  if (!path || swaps == 0) return;  // a wrapper process (time) shows nothing
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%lu\n", swaps);
  fclose(f);
}
