#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace eng {

void Log::line(std::string_view text) {
  if (echo_) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
  }
  // A sink may add or remove sinks while it runs; walk a copy.
  auto sinks = sinks_;
  for (auto& e : sinks) e.sink(text);
}

int Log::add_sink(Sink sink) {
  sinks_.push_back({next_id_, std::move(sink)});
  return next_id_++;
}

void Log::remove_sink(int id) {
  std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

}  // namespace eng
