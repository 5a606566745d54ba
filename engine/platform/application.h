#pragma once
// The application as the game sees it: quit, open an address, and whether a network is
// reachable. Reachability is read from the system's IPv4 and IPv6 routing tables and the
// proxy settings of the environment; --offline and tests override it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game.h"
#include "engine/platform/data_dir.h"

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

// The same for the text of /proc/net/ipv6_route: a row whose destination is :: with prefix
// length 0 is a default route. The kernel's "unreachable" default (flag 0x0200, on lo) and
// routes over lo never count.
Reachability parse_ipv6_route_table(std::string_view text);

// The network an up route to anywhere (not only a default route) goes over, from either
// table, or NotReachable when there is none but loopback. A network whose only way out is a
// proxy has such a route to the proxy and no default route.
Reachability any_route_network(std::string_view ipv4_text, std::string_view ipv6_text);

// True when the environment names a proxy (https_proxy, http_proxy, all_proxy, in lower or
// upper case, non-empty).
bool proxy_configured(const EnvLookup& env);

// The state the tables and the proxy settings describe: a default route in either table
// decides (IPv4 first); without one, a configured proxy reachable over any route counts as
// that route's network.
Reachability reachability_from(std::string_view ipv4_text, std::string_view ipv6_text, bool proxy);

// True when program (a bare name) is an executable file in one of the folders of path_var
// (a PATH value).
bool program_on_path(std::string_view program, std::string_view path_var);

// True for http:// and https:// addresses (scheme compared without regard to case) that
// have something after the scheme. Every other address is refused by open_url.
bool url_is_openable(std::string_view url);

class Application : public Service {
 public:
  explicit Application(Game& game) : game_(&game) {}

  // Ends the main loop after this frame.
  void quit(int status = 0);

  // Hands an http or https address to the opener (the window backend's, SDL_OpenURL), never
  // through a shell. Any other address is logged and refused. When record_only is set
  // (headless, tests) the address is recorded in opened() instead. Returns false when the
  // address was refused or could not be handed to an opener (none installed, none found),
  // so the caller can tell the player.
  bool open_url(std::string_view url);
  bool record_only = false;
  // Hands a checked address to the desktop; false when it could not. Unset: no opener.
  using Opener = std::function<bool(const std::string& url)>;
  Opener opener;
  const std::vector<std::string>& opened() const { return opened_; }

  // The current state: the override when one is set, else the routing table, read afresh.
  Reachability reachability() const;
  void set_reachability_override(std::optional<Reachability> r) { override_ = r; }
  std::optional<Reachability> reachability_override() const { return override_; }
  // Where the routing tables and the proxy settings are read from (tests point them at
  // sample files and tables).
  std::string route_table_path = "/proc/net/route";
  std::string ipv6_route_table_path = "/proc/net/ipv6_route";
  EnvLookup env = process_env();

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
