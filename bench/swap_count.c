// Counts the frames a program shows: a preloaded wrapper around SDL's buffer swap that
// prints the count to the file named by SWAP_COUNT_FILE when the program exits. Used by
// bench/window_cpu.sh to compare builds that know nothing of it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static unsigned long swaps = 0;

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*) = NULL;
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  ++swaps;
  real(window);
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("SWAP_COUNT_FILE");
  if (!path || swaps == 0) return;  // a wrapper process (time) shows nothing
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%lu\n", swaps);
  fclose(f);
}
