#include "engine/platform/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A value with what follows it: a '#' outside a string starts a comment.
std::string_view strip_comment(std::string_view s) {
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' && (i == 0 || s[i - 1] != '\\')) quoted = !quoted;
    if (s[i] == '#' && !quoted) return s.substr(0, i);
  }
  return s;
}

bool parse_string(std::string_view v, std::string& out) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    char c = v[i];
    if (c == '\\' && i + 2 < v.size()) {
      c = v[++i];
      if (c == 'n')
        c = '\n';
      else if (c == 't')
        c = '\t';
      else if (c != '"' && c != '\\')
        return false;
    } else if (c == '"') {
      return false;
    }
    out.push_back(c);
  }
  return true;
}

bool parse_number(std::string_view v, double& out) {
  if (v.empty()) return false;
  if (v.front() == '+') v.remove_prefix(1);
#ifdef __EMSCRIPTEN__
  // The web's C++ library has no from_chars for double: strtod, held to the same form (no
  // leading space, no hexadecimal; the page's C locale reads '.' as the point).
  if (std::isspace(static_cast<unsigned char>(v.front())) || v.find_first_of("xX") != std::string_view::npos)
    return false;
  const std::string text(v);
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
#else
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && end == v.data() + v.size() && std::isfinite(out);
#endif
}

std::string number_text(double v) {
  char buf[64];
  if (v == std::floor(v) && std::abs(v) < 1e9)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string quote_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

std::string value_text(const SettingDef& d) {
  return std::visit(
      [](auto* f) -> std::string {
        using T = std::remove_pointer_t<decltype(f)>;
        if constexpr (std::is_same_v<T, bool>)
          return *f ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::string>)
          return quote_text(*f);
        else
          return number_text(static_cast<double>(*f));
      },
      d.field);
}

std::string limits_text(const SettingDef& d) {
  if (std::holds_alternative<bool*>(d.field)) return "true or false";
  if (std::holds_alternative<std::string*>(d.field)) {
    if (d.choices.empty()) return "a text in quotes";
    std::string s = "one of";
    for (std::size_t i = 0; i < d.choices.size(); ++i) s += (i ? ", " : " ") + quote_text(d.choices[i]);
    return s;
  }
  if (!d.allowed.empty()) return "one of the codes listed at the top of the file";
  const char* kind = std::holds_alternative<int*>(d.field) ? "a whole number" : "a number";
  return std::string(kind) + " from " + number_text(d.min) + " to " + number_text(d.max);
}

// Stores v into the field; false when it is not of the setting's kind or out of its limits.
bool assign(const SettingDef& d, std::string_view v) {
  if (auto* b = std::get_if<bool*>(&d.field)) {
    if (v == "true")
      **b = true;
    else if (v == "false")
      **b = false;
    else
      return false;
    return true;
  }
  if (auto* s = std::get_if<std::string*>(&d.field)) {
    std::string text;
    if (!parse_string(v, text)) return false;
    if (!d.choices.empty() && std::find(d.choices.begin(), d.choices.end(), text) == d.choices.end())
      return false;
    **s = text;
    return true;
  }
  double n = 0;
  if (!parse_number(v, n) || n < d.min || n > d.max) return false;
  if (auto* i = std::get_if<int*>(&d.field)) {
    if (n != std::floor(n)) return false;
    if (!d.allowed.empty() &&
        std::find(d.allowed.begin(), d.allowed.end(), static_cast<int>(n)) == d.allowed.end())
      return false;
    **i = static_cast<int>(n);
  } else {
    *std::get<float*>(d.field) = static_cast<float>(n);
  }
  return true;
}

}  // namespace

std::vector<SettingsProblem> parse_settings(std::string_view text, const std::vector<SettingDef>& table) {
  std::vector<SettingsProblem> problems;
  std::string section;
  std::vector<const SettingDef*> seen;
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    line = trim(strip_comment(line));
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) {
        problems.push_back({lineNo, "a section is written [name]"});
        continue;
      }
      section = std::string(trim(line.substr(1, line.size() - 2)));
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problems.push_back({lineNo, "expected key = value"});
      continue;
    }
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    const SettingDef* def = nullptr;
    for (const SettingDef& d : table)
      if (d.section == section && d.key == key) def = &d;
    const std::string name = section.empty() ? std::string(key) : section + "." + std::string(key);
    if (!def) {
      problems.push_back({lineNo, "unknown setting " + name + " (ignored)"});
      continue;
    }
    if (std::find(seen.begin(), seen.end(), def) != seen.end()) {
      problems.push_back({lineNo, name + " is set twice; the later value counts"});
    }
    seen.push_back(def);
    const std::string before = value_text(*def);
    if (!assign(*def, value))
      problems.push_back(
          {lineNo, name + " = " + std::string(value) + " is not " + limits_text(*def) + "; using " + before});
  }
  return problems;
}

std::string format_settings(const std::vector<SettingDef>& table, const std::vector<SettingDef>& defaults,
                            std::string_view header) {
  std::string out;
  for (std::string_view rest = header; !rest.empty();) {
    const std::size_t nl = rest.find('\n');
    out += "# " + std::string(rest.substr(0, nl)) + "\n";
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  std::string_view section;
  bool first = true;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const SettingDef& d = table[i];
    if (first || d.section != section) {
      section = d.section;
      if (!section.empty()) out += "\n[" + std::string(section) + "]\n";
      first = false;
    }
    out += "\n# " + std::string(d.description) + "\n# " + limits_text(d);
    if (i < defaults.size()) {
      out += "; default " + value_text(defaults[i]);
      if (auto* n = std::get_if<int*>(&defaults[i].field); n && d.note) out += " (" + d.note(**n) + ")";
    }
    out += "\n" + std::string(d.key) + " = " + value_text(d);
    if (auto* n = std::get_if<int*>(&d.field); n && d.note) out += "  # " + d.note(**n);
    out += "\n";
  }
  return out;
}

bool write_file_atomically(const std::filesystem::path& path, std::string_view text, std::string& error) {
  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      error = "cannot create " + path.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  const std::filesystem::path tmp = path.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
      ::close(fd);
      std::filesystem::remove(tmp, ec);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // On disk before the rename, or a crash could leave an empty file under the real name.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path.string() + ": " + std::strerror(errno);
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

UserDir resolve_settings_file(const EnvLookup& env) {
  UserDir out;
  const auto config = env("XDG_CONFIG_HOME");
  if (config && !config->empty() && std::filesystem::path(*config).is_absolute()) {
    out.path = std::filesystem::path(*config) / "drift-missions" / "settings.toml";
    return out;
  }
  const auto home = env("HOME");
  if (home && !home->empty() && std::filesystem::path(*home).is_absolute()) {
    out.path = std::filesystem::path(*home) / ".config" / "drift-missions" / "settings.toml";
    return out;
  }
  out.error = "neither XDG_CONFIG_HOME nor HOME is set to an absolute folder";
  return out;
}

}  // namespace eng
