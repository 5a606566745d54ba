/*
 * Sends messages through a log that has one callback sink and one string stream attached, and
 * compares what arrives at each. The fixture connects both before a test starts, so a logged
 * message shows up as an element of `plain` and as a line of `file`. The tests then vary the time
 * prefix, the level, the attached streams and the bytes of the message. Level names are checked
 * separately, without a log.
 */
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
  // getline drops the newline and also accepts a last line that lacks one, so a test that cares
  // about the ending has to look at file.str() itself.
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

TEST_F(LogTest, EverySinkGetsTheTextAloneWithoutLevelOrTime) {
  log.line("Window 1280x720");
  log.warn("Sound off: no audio device");
  log.error("Could not start xdg-open for https://example.org");
  const std::vector<std::string> written = {"Window 1280x720", "Sound off: no audio device",
                                            "Could not start xdg-open for https://example.org"};
  EXPECT_EQ(plain, written);
  EXPECT_EQ(file_lines(), written) << file.str();
  EXPECT_EQ(file.str().back(), '\n');
}

TEST_F(LogTest, TheTimePrefixIsForTheStreamsAloneAndOnlyWhenAskedFor) {
  log.set_time_prefix(true);
  std::ostringstream later;
  log.add_stream(later);  // a stream added after the switch is timed too
  log.warn("Sound off: no audio device");
  // regex_match has to cover the whole text, so a second line or a missing newline in either
  // stream would fail too.
  const std::regex stamp(R"(\[\d\d:\d\d:\d\d\.\d{3}\] Sound off: no audio device\n)");
  EXPECT_TRUE(std::regex_match(file.str(), stamp)) << file.str();
  EXPECT_TRUE(std::regex_match(later.str(), stamp)) << later.str();
  EXPECT_EQ(plain, std::vector<std::string>{"Sound off: no audio device"});
  log.set_time_prefix(false);
  log.line("plain again");
  EXPECT_EQ(file_lines().back(), "plain again");
}

TEST_F(LogTest, LinesBelowTheLevelGoNowhereAndARemovedStreamGetsNoMore) {
  log.set_level(eng::LogLevel::Warn);
  log.debug("detail");
  log.line("info");
  log.warn("kept");
  EXPECT_EQ(plain, (std::vector<std::string>{"kept"}));
  EXPECT_EQ(file_lines().size(), 1u);
  // The id came from add_stream and goes to remove_sink. The callback sink stays attached, so
  // "after" reaches `plain` while the file keeps its single line.
  log.remove_sink(stream_id);
  log.error("after");
  EXPECT_EQ(plain.back(), "after");
  EXPECT_EQ(file_lines().size(), 1u) << file.str();
}

TEST_F(LogTest, ControlCharactersFromAFileReachNoTerminalRaw) {
  // A recording's data file name that would retitle the terminal and clear it.
  log.line("it was recorded with \x1b]0;pwned\x07\x1b[2Jgameplay.toml, which this game does not have");
  // The doubled backslashes spell visible text: the single byte 0x1b turns into the four
  // characters \x1b, while printable bytes such as "]0;" pass unchanged.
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
  // Warn has two accepted spellings, so this holds whichever of them log_level_name returns.
  for (eng::LogLevel l :
       {eng::LogLevel::Debug, eng::LogLevel::Info, eng::LogLevel::Warn, eng::LogLevel::Error})
    EXPECT_EQ(eng::parse_log_level(eng::log_level_name(l)), l);
}

}  // namespace
