#pragma once
// One log call for the whole game. Every line has a level, which only decides whether the
// line is kept: lines below the log's level go nowhere, and the level is never written.
// Every sink gets the text the game wrote, word for word, one line each: the plain sinks
// (tests, --log FILE), the echo on stderr and the streams (the per-run log files). So two
// runs that log the same lines write the same bytes. For debugging, the echo and the
// streams can put the wall-clock time in front ("[12:00:00.250] text"). Control characters
// in a line (a file's contents quoted in it) are written as escapes (escape_controls).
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
  // Lines to out, flushed per line; out must outlive the sink. Returns an id for remove_sink.
  int add_stream(std::ostream& out);
  void remove_sink(int id);

  void set_echo(bool echo);
  bool echo() const { return echo_; }
  // The wall-clock time in front of the echo's and the streams' lines (off by default).
  void set_time_prefix(bool on);
  bool time_prefix() const { return time_prefix_; }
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
  bool time_prefix_ = false;
  LogLevel level_ = LogLevel::Info;
};

}  // namespace eng
