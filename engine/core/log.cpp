#include "engine/core/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <map>

#include "engine/core/escape.h"

namespace eng {

namespace {

// The text alone; with the time prefix, the local wall-clock time in milliseconds first.
constexpr const char* kPlainPattern = "%v";
constexpr const char* kTimedPattern = "[%H:%M:%S.%e] %v";

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warn:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  // Reached only by a value outside the enum, which is treated as info.
  return spdlog::level::info;
}

}  // namespace

// The echo and the formatted streams share one spdlog logger (not registered globally, so
// each Log is independent); the stderr sink stays in place and is muted when echo is off.
struct Log::Formatter {
  std::shared_ptr<spdlog::sinks::stderr_sink_mt> echo = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  spdlog::logger logger{"drift-missions", echo};
  std::map<int, spdlog::sink_ptr> streams;

  Formatter() {
    logger.set_pattern(kPlainPattern);
    logger.set_level(spdlog::level::trace);
    logger.flush_on(spdlog::level::trace);
  }
};

const char* log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warn:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

std::optional<LogLevel> parse_log_level(std::string_view name) {
  for (LogLevel l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error})
    if (name == log_level_name(l)) return l;
  if (name == "warn") return LogLevel::Warn;
  return std::nullopt;
}

Log::Log() : formatter_(std::make_unique<Formatter>()) {}
Log::~Log() = default;

void Log::line(LogLevel level, std::string_view text) {
  if (level < level_) return;
  // Lines quote file names and contents (a recording's data file names, a settings value):
  // no control character of theirs reaches a terminal or a log file raw.
  std::string escaped;
  if (std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f || u == 0xc2;
      })) {
    escaped = escape_controls(text);
    text = escaped;
  }
  if (echo_ || !formatter_->streams.empty())
    formatter_->logger.log(to_spdlog(level), spdlog::string_view_t(text.data(), text.size()));
  // A sink may add or remove sinks while it runs; walk a copy.
  auto sinks = sinks_;
  for (auto& e : sinks) e.sink(text);
}

int Log::add_sink(Sink sink) {
  sinks_.push_back({next_id_, std::move(sink)});
  return next_id_++;
}

int Log::add_stream(std::ostream& out) {
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out, /*force_flush=*/true);
  sink->set_pattern(time_prefix_ ? kTimedPattern : kPlainPattern);
  formatter_->logger.sinks().push_back(sink);
  formatter_->streams[next_id_] = sink;
  return next_id_++;
}

void Log::remove_sink(int id) {
  std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
  auto it = formatter_->streams.find(id);
  if (it == formatter_->streams.end()) return;
  auto& all = formatter_->logger.sinks();
  std::erase(all, it->second);
  formatter_->streams.erase(it);
}

void Log::set_time_prefix(bool on) {
  time_prefix_ = on;
  formatter_->logger.set_pattern(on ? kTimedPattern : kPlainPattern);
}

void Log::set_echo(bool echo) {
  echo_ = echo;
  // Muting touches the echo sink alone, so the streams go on receiving lines.
  formatter_->echo->set_level(echo ? spdlog::level::trace : spdlog::level::off);
}

}  // namespace eng
