// The handling bench's physics-step probe: for each vehicle, the median cost of one physics
// step (the vehicle's own step and the world's) on the rig's asphalt pad, one line each:
//   vehicle N us X
// The file and the rig it includes read only what every tree has, so bench/handling.sh
// builds the same probe against a baseline commit and `handling --baseline-cost` runs the
// two in turn. Google Benchmark's flags, as scripts/bench passes them, are ignored.
//   handling_cost_bench [--steps=N] [--vehicles=A,B,...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/handling_rig.cpp"  // one file per probe: the baseline tree builds it alone

int main(int argc, char** argv) {
  int steps = 2000;
  std::vector<int> vehicles;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--steps=", 8) == 0) steps = std::max(100, std::atoi(argv[i] + 8));
    if (std::strncmp(argv[i], "--vehicles=", 11) == 0)
      for (const char* p = argv[i] + 11; *p;) {
        vehicles.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
      }
  }
  if (vehicles.empty())
    for (int v = 0; v < 15; ++v) vehicles.push_back(v);
  for (int v : vehicles) std::printf("vehicle %d us %.4f\n", v, handling::step_cost_us(v, steps));
  return 0;
}
