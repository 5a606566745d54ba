#pragma once
// One log call for the whole game. Every line has a level; its text is what the game wrote,
// word for word: the plain sinks (tests, --log FILE) receive exactly that text, while the
// echo on stderr and the formatted streams (the per-run log files) put a timestamp and the
// level in front of it. Lines below the log's level go nowhere. Control characters in a
// line (a file's contents quoted in it) are written as escapes (escape_controls).
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel {
  Debug,  // detail for whoever debugs a run
  Info,   // what happened: scenes, windows, files written
  Warn,   // something is off and the game carries on (no sound, no saving)
  Error,  // something the player asked for failed
};

// "debug", "info", "warning", "error"; parse_log_level also takes "warn".
const char* log_level_name(LogLevel level);
std::optional<LogLevel> parse_log_level(std::string_view name);

class Log {
 public:
  using Sink = std::function<void(std::string_view line)>;

  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void line(std::string_view text) { line(LogLevel::Info, text); }
  void line(LogLevel level, std::string_view text);
  void debug(std::string_view text) { line(LogLevel::Debug, text); }
  void warn(std::string_view text) { line(LogLevel::Warn, text); }
  void error(std::string_view text) { line(LogLevel::Error, text); }

  // Plain sinks get the text alone. Returns an id for remove_sink.
  int add_sink(Sink sink);
  // Formatted lines ("[2026-01-31 12:00:00.250] [info] text") to out, flushed per line; out
  // must outlive the sink. Returns an id for remove_sink.
  int add_stream(std::ostream& out);
  void remove_sink(int id);

  void set_echo(bool echo);
  bool echo() const { return echo_; }
  void set_level(LogLevel level) { level_ = level; }
  LogLevel level() const { return level_; }

 private:
  struct Entry {
    int id;
    Sink sink;
  };
  struct Formatter;
  std::vector<Entry> sinks_;
  std::unique_ptr<Formatter> formatter_;
  int next_id_ = 1;
  bool echo_ = true;
  LogLevel level_ = LogLevel::Info;
};

}  // namespace eng
