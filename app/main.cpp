/*
 * Prints the parser's early answer, to stdout when its exit code is 0, or runs the game.
 */
#include <cstdio>

#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
  const app::Parsed parsed = app::parse_options(argc, argv);
  if (parsed.exit_now) {
    std::fputs(parsed.message.c_str(), *parsed.exit_now == 0 ? stdout : stderr);
    return *parsed.exit_now;
  }
  return app::run(parsed);
}
