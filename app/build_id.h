#pragma once
// What this build of the game is, beyond its version: two builds of one version may still
// run the simulation otherwise (another commit, compiler, flags or physics library), so
// every recording carries these and a replay names the ones that differ.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace app {

// (name, value) in a fixed order: "commit", "compiler", "flags", "physics", "processor".
// A commit ending in "+changes" was built from files that differ from it.
const std::vector<std::pair<std::string, std::string>>& build_identity();

// A recording's settings carry the identity as "build.<name>".
inline constexpr const char* kBuildPrefix = "build.";
void record_build(std::map<std::string, std::string>& settings);

// How the build named in a recording's settings differs from this one, in words ("its
// commit was 1a2b, this is 3c4d"); empty when it is this build, or when the recording says
// nothing of its build (made before recordings carried it).
std::string build_difference(const std::map<std::string, std::string>& recorded);

}  // namespace app
