#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    log.set_echo(false);
    log.add_sink([this](std::string_view line) { plain.emplace_back(line); });
    stream_id = log.add_stream(file);
  }
  std::vector<std::string> file_lines() const {
    std::vector<std::string> out;
    std::istringstream in(file.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  eng::Log log;
  std::vector<std::string> plain;
  std::ostringstream file;
  int stream_id = 0;
};

TEST_F(LogTest, PlainSinksGetTheTextStreamsGetTimeAndLevelInFront) {
  log.line("Window 1280x720");
  log.warn("Sound off: no audio device");
  log.error("Could not start xdg-open for https://example.org");
  EXPECT_EQ(plain, (std::vector<std::string>{"Window 1280x720", "Sound off: no audio device",
                                             "Could not start xdg-open for https://example.org"}));
  const auto lines = file_lines();
  ASSERT_EQ(lines.size(), 3u) << file.str();
  const std::regex stamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[(\w+)\] (.*))");
  const char* levels[] = {"info", "warning", "error"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, stamp)) << lines[i];
    EXPECT_EQ(m[1], levels[i]);
    EXPECT_EQ(m[2], plain[i]);
  }
}

TEST_F(LogTest, LinesBelowTheLevelGoNowhereAndARemovedStreamGetsNoMore) {
  log.set_level(eng::LogLevel::Warn);
  log.debug("detail");
  log.line("info");
  log.warn("kept");
  EXPECT_EQ(plain, (std::vector<std::string>{"kept"}));
  EXPECT_EQ(file_lines().size(), 1u);
  log.remove_sink(stream_id);
  log.error("after");
  EXPECT_EQ(plain.back(), "after");
  EXPECT_EQ(file_lines().size(), 1u) << file.str();
}

TEST_F(LogTest, ControlCharactersFromAFileReachNoTerminalRaw) {
  // A recording's data file name that would retitle the terminal and clear it.
  log.line("it was recorded with \x1b]0;pwned\x07\x1b[2Jgameplay.toml, which this game does not have");
  const std::string shown =
      "it was recorded with \\x1b]0;pwned\\x07\\x1b[2Jgameplay.toml, which this game does not have";
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0], shown);
  const auto lines = file_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(shown)) << lines[0];
  EXPECT_EQ(file.str().find('\x1b'), std::string::npos);
}

TEST(LogLevel, NamesReadBack) {
  const struct {
    const char* name;
    std::optional<eng::LogLevel> level;
  } cases[] = {{"debug", eng::LogLevel::Debug},
               {"info", eng::LogLevel::Info},
               {"warning", eng::LogLevel::Warn},
               {"warn", eng::LogLevel::Warn},
               {"error", eng::LogLevel::Error},
               {"Info", std::nullopt},
               {"", std::nullopt},
               {"trace", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(eng::parse_log_level(c.name), c.level) << c.name;
  for (eng::LogLevel l :
       {eng::LogLevel::Debug, eng::LogLevel::Info, eng::LogLevel::Warn, eng::LogLevel::Error})
    EXPECT_EQ(eng::parse_log_level(eng::log_level_name(l)), l);
}

}  // namespace
