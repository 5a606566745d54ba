#include "engine/platform/application.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace eng {

const char* reachability_name(Reachability r) {
  switch (r) {
    case Reachability::NotReachable:
      return "NotReachable";
    case Reachability::ViaCarrierDataNetwork:
      return "ViaCarrierDataNetwork";
    case Reachability::ViaLocalAreaNetwork:
      return "ViaLocalAreaNetwork";
  }
  return "NotReachable";
}

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

Reachability kind_of_interface(std::string_view iface) {
  if (starts_with(iface, "wwan") || starts_with(iface, "rmnet")) return Reachability::ViaCarrierDataNetwork;
  // Wi-Fi (wl*) and every wired interface read as a local-area network.
  return Reachability::ViaLocalAreaNetwork;
}

bool parse_hex(const std::string& field, unsigned long& out) {
  if (field.empty()) return false;
  char* end = nullptr;
  out = std::strtoul(field.c_str(), &end, 16);
  return end && *end == '\0';
}

}  // namespace

Reachability parse_route_table(std::string_view text) {
  // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT, the
  // addresses as host-order hex. The kernel routes by the lowest metric, so the lowest-metric
  // default route that is up names the network in use.
  constexpr unsigned long kRouteUp = 0x1;
  std::istringstream in{std::string(text)};
  std::string line;
  bool found = false;
  long best_metric = LONG_MAX;
  Reachability best = Reachability::NotReachable;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string iface, dest, gateway, flags_s, refcnt, use, metric_s, mask;
    if (!(row >> iface >> dest >> gateway >> flags_s >> refcnt >> use >> metric_s >> mask)) continue;
    unsigned long dest_v = 0, mask_v = 0, flags = 0;
    if (!parse_hex(dest, dest_v) || !parse_hex(mask, mask_v) || !parse_hex(flags_s, flags))
      continue;  // header, junk
    char* end = nullptr;
    const long metric = std::strtol(metric_s.c_str(), &end, 10);
    if (!end || *end != '\0') continue;
    if (dest_v != 0 || mask_v != 0 || !(flags & kRouteUp)) continue;
    if (!found || metric < best_metric) {
      found = true;
      best_metric = metric;
      best = kind_of_interface(iface);
    }
  }
  return best;
}

bool url_is_openable(std::string_view url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t scheme_len = 0;
  if (starts_with(lower, "https://"))
    scheme_len = 8;
  else if (starts_with(lower, "http://"))
    scheme_len = 7;
  else
    return false;
  if (url.size() <= scheme_len) return false;
  // Control characters and spaces never belong in an address handed to another program.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

void Application::quit(int status) { game_->request_quit(status); }

bool Application::open_url(std::string_view url) {
  if (!url_is_openable(url)) {
    game_->log().line("Not opening address (only http and https are opened): " + std::string(url));
    return false;
  }
  if (record_only) {
    opened_.emplace_back(url);
    return true;
  }
  if (!spawn_detached({"xdg-open", std::string(url)})) {
    game_->log().line("Could not start xdg-open for " + std::string(url));
    return false;
  }
  opened_.emplace_back(url);
  return true;
}

Reachability Application::reachability() const {
  if (override_) return *override_;
  std::ifstream in(route_table_path);
  if (!in) return Reachability::NotReachable;
  std::stringstream text;
  text << in.rdbuf();
  return parse_route_table(text.str());
}

bool spawn_detached(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  // Built before fork: the child may only make async-signal-safe calls.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int status_pipe[2];
  // Close-on-exec: a successful exec closes the write end, so the parent reads end-of-file;
  // a failed exec writes one byte first.
  if (pipe2(status_pipe, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(status_pipe[0]);
    close(status_pipe[1]);
    return false;
  }
  if (child == 0) {
    // The intermediate child exits at once so the opener is re-parented and never left
    // a zombie of ours; the grandchild reports a failed exec through the pipe.
    close(status_pipe[0]);
    const pid_t grandchild = fork();
    if (grandchild < 0) {
      const char fail = 1;
      (void)!write(status_pipe[1], &fail, 1);
      _exit(1);
    }
    if (grandchild == 0) {
      setsid();
      execvp(argv[0], argv.data());
      const char fail = 1;
      (void)!write(status_pipe[1], &fail, 1);
      _exit(127);
    }
    _exit(0);
  }
  close(status_pipe[1]);
  int status = 0;
  waitpid(child, &status, 0);
  char byte = 0;
  const ssize_t n = read(status_pipe[0], &byte, 1);
  close(status_pipe[0]);
  return n == 0;
}

}  // namespace eng
