#pragma once
// One log call for the whole game: plain text lines, no levels, no prefixes. Every line goes
// to stderr (unless echo is switched off, as the tests do) and to every sink, in the order
// the sinks were added.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Log {
 public:
  using Sink = std::function<void(std::string_view line)>;

  void line(std::string_view text);
  // Returns an id for remove_sink.
  int add_sink(Sink sink);
  void remove_sink(int id);
  void set_echo(bool echo) { echo_ = echo; }
  bool echo() const { return echo_; }

 private:
  struct Entry {
    int id;
    Sink sink;
  };
  std::vector<Entry> sinks_;
  int next_id_ = 1;
  bool echo_ = true;
};

}  // namespace eng
