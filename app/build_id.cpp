/*
 * Lists this build's identity, writes it into a recording's settings and compares it with a
 * recorded one. Both directions walk the same list and use the same key prefix.
 */
#include "app/build_id.h"

#include "dm_build_id.inc"

namespace app {

const std::vector<std::pair<std::string, std::string>>& build_identity() {
  static const std::vector<std::pair<std::string, std::string>> id = {
      {"commit", DM_BUILD_COMMIT},   {"compiler", DM_BUILD_COMPILER},   {"flags", DM_BUILD_FLAGS},
      {"physics", DM_BUILD_PHYSICS}, {"processor", DM_BUILD_PROCESSOR},
  };
  return id;
}

void record_build(std::map<std::string, std::string>& settings) {
  for (const auto& [name, value] : build_identity()) settings[kBuildPrefix + name] = value;
}

std::string build_difference(const std::map<std::string, std::string>& recorded) {
  // Turns true once one identity key is found. A recording with some keys reports the others as
  // "not said"; one with none gives an empty result.
  bool says = false;
  std::string out;
  for (const auto& [name, value] : build_identity()) {
    const auto it = recorded.find(kBuildPrefix + name);
    says = says || it != recorded.end();
    const std::string was = it == recorded.end() ? "not said" : "'" + it->second + "'";
    if (it != recorded.end() && it->second == value) continue;
    out += (out.empty() ? "" : "; ") + ("its " + name + " was " + was + ", this is '" + value + "'");
  }
  return says ? out : std::string();
}

}  // namespace app
