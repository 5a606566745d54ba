#include "engine/platform/application.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/platform/files/file_io.h"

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

namespace {

struct Ipv6Route {
  std::string iface;
  bool is_default = false;
  long metric = 0;
};

// Columns: destination (32 hex), prefix length, source, source prefix length, next hop,
// metric, reference count, use, flags (all hex), interface. Usable rows only: up, not a
// reject route, not over loopback.
std::vector<Ipv6Route> usable_ipv6_routes(std::string_view text) {
  constexpr unsigned long kRouteUp = 0x1, kRouteReject = 0x0200;
  std::vector<Ipv6Route> out;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string dest, plen, src, splen, next, metric_s, refcnt, use, flags_s, iface;
    if (!(row >> dest >> plen >> src >> splen >> next >> metric_s >> refcnt >> use >> flags_s >> iface))
      continue;
    unsigned long plen_v = 0, metric = 0, flags = 0;
    if (dest.size() != 32 || !parse_hex(plen, plen_v) || !parse_hex(metric_s, metric) ||
        !parse_hex(flags_s, flags))
      continue;
    if (!(flags & kRouteUp) || (flags & kRouteReject) || iface == "lo") continue;
    out.push_back(
        {iface, plen_v == 0 && dest.find_first_not_of('0') == std::string::npos, static_cast<long>(metric)});
  }
  return out;
}

// Up IPv4 routes of any destination, over anything but loopback: their interfaces.
std::vector<std::string> ipv4_route_interfaces(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string iface, dest, gateway, flags_s;
    unsigned long flags = 0;
    if (!(row >> iface >> dest >> gateway >> flags_s) || !parse_hex(flags_s, flags)) continue;
    if ((flags & 0x1) && iface != "lo" && dest.size() == 8) out.push_back(iface);
  }
  return out;
}

// The kernel's routing tables: a few lines a route. What cannot be read reads as no route.
std::string read_text(const std::string& path) {
  return read_small_file(path, 4 * kMiB, "routing table").bytes;
}

}  // namespace

Reachability parse_ipv6_route_table(std::string_view text) {
  bool found = false;
  long best_metric = 0;
  Reachability best = Reachability::NotReachable;
  for (const auto& r : usable_ipv6_routes(text)) {
    if (!r.is_default) continue;
    if (!found || r.metric < best_metric) {
      found = true;
      best_metric = r.metric;
      best = kind_of_interface(r.iface);
    }
  }
  return best;
}

Reachability any_route_network(std::string_view ipv4_text, std::string_view ipv6_text) {
  for (const auto& iface : ipv4_route_interfaces(ipv4_text)) return kind_of_interface(iface);
  for (const auto& r : usable_ipv6_routes(ipv6_text)) return kind_of_interface(r.iface);
  return Reachability::NotReachable;
}

bool proxy_configured(const EnvLookup& env) {
  for (const char* name :
       {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
    if (auto v = env(name); v && !v->empty()) return true;
  return false;
}

Reachability reachability_from(std::string_view ipv4_text, std::string_view ipv6_text, bool proxy) {
  if (const Reachability r = parse_route_table(ipv4_text); r != Reachability::NotReachable) return r;
  if (const Reachability r = parse_ipv6_route_table(ipv6_text); r != Reachability::NotReachable) return r;
  return proxy ? any_route_network(ipv4_text, ipv6_text) : Reachability::NotReachable;
}

bool program_on_path(std::string_view program, std::string_view path_var) {
  if (program.empty() || program.find('/') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= path_var.size()) {
    std::size_t end = path_var.find(':', start);
    if (end == std::string_view::npos) end = path_var.size();
    // An empty entry means the working directory; an opener is never looked up there.
    if (end > start) {
      const std::string file = std::string(path_var.substr(start, end - start)) + "/" + std::string(program);
      struct stat st {};
      if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
    }
    start = end + 1;
  }
  return false;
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
    game_->log().warn("Not opening address (only http and https are opened): " + std::string(url));
    return false;
  }
  if (record_only) {
    opened_.emplace_back(url);
    return true;
  }
  if (!opener || !opener(std::string(url))) {
    game_->log().warn("Could not start xdg-open for " + std::string(url));
    return false;
  }
  opened_.emplace_back(url);
  return true;
}

Reachability Application::reachability() const {
  if (override_) return *override_;
#ifdef __EMSCRIPTEN__
  // A page has no route table to read: the browser says whether it is online. Under node
  // (the headless runs) the host's tables are mounted where the desktop reads them.
  const int online = EM_ASM_INT({
    if (typeof navigator == 'undefined' || typeof navigator.onLine != 'boolean') return -1;
    return navigator.onLine ? 1 : 0;
  });
  if (online >= 0) return online ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable;
#endif
  return reachability_from(read_text(route_table_path), read_text(ipv6_route_table_path),
                           proxy_configured(env));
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
