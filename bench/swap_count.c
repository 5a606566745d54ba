// Counts the frames a program shows: a preloaded wrapper around SDL's buffer swap that
// prints the count, the process's CPU seconds (every thread) and its monotonic wall seconds
// to the file named by SWAP_COUNT_FILE when the program exits. Used by bench/window_cpu.sh
// to compare builds that know nothing of it. With SWAP_MARK_FILE and SWAP_MARK_AT (seconds
// after the first swap) set, the same three figures are written there at the first swap
// past that time, so a benchmark can measure the steady part of a run alone. With
// SWAP_FIRST_FILE set, the wall-clock time (seconds since the epoch) of the first swap is
// written there as it happens, for bench/window_startup.sh.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static unsigned long swaps = 0;
static double first_swap = -1;
static int marked = 0;

static double seconds_of(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void write_figures(const char* path) {
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%lu %.4f %.4f\n", swaps, seconds_of(CLOCK_PROCESS_CPUTIME_ID), seconds_of(CLOCK_MONOTONIC));
  fclose(f);
}

static void note_mark(void) {
  const char* path = getenv("SWAP_MARK_FILE");
  const char* at = getenv("SWAP_MARK_AT");
  if (marked || !path || !at) return;
  if (seconds_of(CLOCK_MONOTONIC) - first_swap < atof(at)) return;
  marked = 1;
  write_figures(path);
}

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
  if (++swaps == 1) {
    first_swap = seconds_of(CLOCK_MONOTONIC);
    note_first_swap();
  }
  note_mark();
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("SWAP_COUNT_FILE");
  if (!path || swaps == 0) return;  // a wrapper process (time) shows nothing
  write_figures(path);
}
