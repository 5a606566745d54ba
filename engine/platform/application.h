#pragma once
// The application as the game sees it: quit, open an address, and whether a network is
// reachable. Reachability is read from the system's routing table; --offline and tests
// override it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game.h"

namespace eng {

enum class Reachability {
  NotReachable,           // no default route
  ViaCarrierDataNetwork,  // default route over a cellular interface (wwan*, rmnet*)
  ViaLocalAreaNetwork,    // default route over Wi-Fi (wl*) or any wired interface
};

const char* reachability_name(Reachability r);

// Reads the text of /proc/net/route: a row whose destination and mask are both 00000000
// is a default route. The first usable default route decides the kind of network; a
// malformed row is skipped.
Reachability parse_route_table(std::string_view text);

// True for http:// and https:// addresses (scheme compared without regard to case) that
// have something after the scheme. Every other address is refused by open_url.
bool url_is_openable(std::string_view url);

class Application : public Service {
 public:
  explicit Application(Game& game) : game_(&game) {}

  // Ends the main loop after this frame.
  void quit(int status = 0);

  // Hands an http or https address to the desktop's opener (xdg-open), started directly
  // with fork/execvp, no shell between. Any other address is logged and ignored. When
  // record_only is set (headless, tests) the address is recorded in opened() instead.
  // Returns whether the address was accepted.
  bool open_url(std::string_view url);
  bool record_only = false;
  const std::vector<std::string>& opened() const { return opened_; }

  // The current state: the override when one is set, else the routing table, read afresh.
  Reachability reachability() const;
  void set_reachability_override(std::optional<Reachability> r) { override_ = r; }
  std::optional<Reachability> reachability_override() const { return override_; }
  // Where the routing table is read from (tests point it at a sample file).
  std::string route_table_path = "/proc/net/route";

 private:
  Game* game_;
  std::optional<Reachability> override_;
  std::vector<std::string> opened_;
};

// Starts program with args (args[0] is the program name) with fork/execvp, no shell,
// without waiting for it to finish (the child is reaped by a grandchild hand-off so no
// zombie is left). Returns false when the process could not be started.
bool spawn_detached(const std::vector<std::string>& args);

}  // namespace eng
