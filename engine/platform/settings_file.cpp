/*
 * Moves settings between TOML text and the caller's variables, driven by a table whose entries
 * point at those variables. Parsing writes through the pointers and collects a problem for each
 * value it cannot use; formatting reads through the same pointers, so it writes out whatever
 * parsing left there. Both share the text helpers, which keeps messages and the written file in
 * the same wording.
 */
#include "engine/platform/settings_file.h"

#include <fcntl.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace eng {
namespace {

// Whole values below 1e9 print without a fraction or exponent, so 1280.0 gives 1280; others get
// %g's six significant digits, so 0.25 stays 0.25.
std::string number_text(double v) {
  char buf[64];
  if (v == std::floor(v) && std::abs(v) < 1e9)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Escapes quotes and backslashes, and writes a newline as \n so that the value stays on one line:
// a"b becomes "a\"b".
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
  // Tested before the range, because a list of allowed codes says more than min and max; assign
  // still checks both.
  if (!d.allowed.empty()) return "one of the codes listed at the top of the file";
  const char* kind = std::holds_alternative<int*>(d.field) ? "a whole number" : "a number";
  return std::string(kind) + " from " + number_text(d.min) + " to " + number_text(d.max);
}

// The value as the file wrote it, for messages.
std::string node_text(const toml::node& n) {
  if (const auto text = n.value_exact<std::string>()) return quote_text(*text);
  std::ostringstream out;
  n.visit([&](const auto& v) { out << v; });
  return out.str();
}

// Stores the value into the field; false when it is not of the setting's kind or out of
// its limits. A whole number is taken where a number is asked for.
bool assign(const SettingDef& d, const toml::node& n) {
  // value_exact does no conversion: neither 1 nor "true" in quotes passes for a bool.
  if (auto* b = std::get_if<bool*>(&d.field)) {
    const auto v = n.value_exact<bool>();
    if (!v) return false;
    **b = *v;
    return true;
  }
  if (auto* s = std::get_if<std::string*>(&d.field)) {
    const auto v = n.value_exact<std::string>();
    if (!v) return false;
    if (!d.choices.empty() && std::find(d.choices.begin(), d.choices.end(), *v) == d.choices.end())
      return false;
    **s = *v;
    return true;
  }
  if (!n.is_number()) return false;
  const double v =
      n.is_integer() ? static_cast<double>(*n.value_exact<std::int64_t>()) : *n.value_exact<double>();
  // TOML can spell inf and nan, and a NaN would slip through both comparisons. The range is
  // checked before the cast to int, which is undefined for a value that does not fit.
  if (!std::isfinite(v) || v < d.min || v > d.max) return false;
  if (auto* i = std::get_if<int*>(&d.field)) {
    // For a whole-number setting 3.0 is accepted and 3.5 is refused.
    if (v != std::floor(v)) return false;
    if (!d.allowed.empty() &&
        std::find(d.allowed.begin(), d.allowed.end(), static_cast<int>(v)) == d.allowed.end())
      return false;
    **i = static_cast<int>(v);
  } else {
    *std::get<float*>(d.field) = static_cast<float>(v);
  }
  return true;
}

int line_of(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// The result points into table, so it is valid only while the table is unchanged.
const SettingDef* find_def(const std::vector<SettingDef>& table, std::string_view section,
                           std::string_view key) {
  for (const SettingDef& d : table)
    if (d.section == section && d.key == key) return &d;
  return nullptr;
}

void read_value(const std::vector<SettingDef>& table, std::string_view section, std::string_view key,
                const toml::node& value, std::vector<SettingsProblem>& problems) {
  const std::string name = section.empty() ? std::string(key) : std::string(section) + "." + std::string(key);
  const SettingDef* def = find_def(table, section, key);
  if (!def) {
    problems.push_back({line_of(value), "unknown setting " + name + " (ignored)"});
    return;
  }
  // The value that stays in force on failure, since assign writes only after its checks pass. With
  // limits 0 to 1 and a current 0.5, a 2 is reported as "is not a number from 0 to 1; using 0.5".
  const std::string before = value_text(*def);
  if (!assign(*def, value))
    problems.push_back({line_of(value), name + " = " + node_text(value) + " is not " + limits_text(*def) +
                                            "; using " + before});
}

}  // namespace

std::vector<SettingsProblem> parse_settings(std::string_view text, const std::vector<SettingDef>& table) {
  std::vector<SettingsProblem> problems;
  toml::table doc;
  try {
    // The whole text is parsed before any field is touched, so a syntax error leaves every setting
    // as it was.
    doc = toml::parse(text);
  } catch (const toml::parse_error& e) {
    problems.push_back({static_cast<int>(e.source().begin.line),
                        std::string(e.description()) + "; no setting is read from the file", true});
    return problems;
  }
  // Sections are tables of values; anything else at the top is a value of the top section.
  for (const auto& [key, node] : doc) {
    const toml::table* section = node.as_table();
    if (!section) {
      read_value(table, "", key.str(), node, problems);
      continue;
    }
    for (const auto& [inner, value] : *section) {
      // Sections go one level deep. A table inside a section is reported once, by its own name,
      // and its contents are not looked at.
      if (value.is_table()) {
        problems.push_back({line_of(value), "unknown setting " + std::string(key.str()) + "." +
                                                std::string(inner.str()) + " (ignored)"});
        continue;
      }
      read_value(table, key.str(), inner.str(), value, problems);
    }
  }
  // A toml::table iterates by key, not by place in the file, so the problems are put back into
  // line order.
  std::stable_sort(problems.begin(), problems.end(),
                   [](const SettingsProblem& a, const SettingsProblem& b) { return a.line < b.line; });
  return problems;
}

// defaults runs parallel to table: entry i describes the same setting in both. Where it is
// shorter, the default is left out of the comment.
std::string format_settings(const std::vector<SettingDef>& table, const std::vector<SettingDef>& defaults,
                            std::string_view header) {
  std::string out;
  // Each header line becomes a comment line: "a\nb" gives "# a" and "# b". A final newline adds no
  // empty comment.
  for (std::string_view rest = header; !rest.empty();) {
    const std::size_t nl = rest.find('\n');
    out += "# " + std::string(rest.substr(0, nl)) + "\n";
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  std::string_view section;
  bool first = true;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const SettingDef& d = table[i];
    // A heading is written whenever the section changes, so a section's entries must stand
    // together in the table: TOML rejects a repeated heading. Entries without a section must come
    // first, or they would be read back as part of the section above them.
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

UserDir resolve_settings_file(const EnvLookup& env) {
  UserDir dir = resolve_user_dir(UserDirKind::Config, {}, env);
  // The file name is added only to a folder that was found; otherwise dir goes back with its
  // error.
  if (dir.ok()) dir.path /= "settings.toml";
  return dir;
}

}  // namespace eng
