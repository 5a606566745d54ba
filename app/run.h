#pragma once
#include "app/options.h"

namespace app {

// Runs the game as the options say; returns the process exit status.
int run(const Parsed& parsed);

}  // namespace app
