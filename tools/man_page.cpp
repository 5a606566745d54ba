// Writes the man page drift-missions.6 (from the game's own option table) to the file named
// by the first argument, or to stdout.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/options.h"

int main(int argc, char** argv) {
  const std::string page = app::man_page();
  if (argc < 2) {
    std::cout << page;
    return 0;
  }
  std::ofstream out(argv[1], std::ios::trunc);
  out << page;
  if (!out.flush()) {
    std::fprintf(stderr, "drift-missions-man: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
