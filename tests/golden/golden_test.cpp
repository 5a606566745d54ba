// The golden runs: short recordings of a completed mission, a failed one, a drift that
// banks its points and a rewarded video watched to the end. Each replays headless to the
// state it was recorded in. When a change alters the simulation this says which recording
// parts from its record and at which second; a change meant to do so records them again
// with scripts/record-golden (make golden).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "app/replay_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(DM_SOURCE_DIR) / "tests" / "golden";

struct Golden {
  std::string name;
  std::string hash;  // end state as hashes.txt lists it
  std::uint64_t frames = 0;
};

std::vector<Golden> listed() {
  std::vector<Golden> out;
  std::ifstream in(kGolden / "hashes.txt");
  for (Golden g; in >> g.name >> g.hash >> g.frames;) out.push_back(g);
  return out;
}

std::optional<eng::Replay> load(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return eng::parse_replay(bytes, error);
}

TEST(Golden, EveryArgsFileHasItsRecordingListed) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kGolden))
    if (e.path().extension() == ".args") names.push_back(e.path().stem().string());
  const std::vector<Golden> golden = listed();
  EXPECT_EQ(names.size(), golden.size());
  EXPECT_GE(golden.size(), 4u);
  for (const std::string& n : names)
    EXPECT_TRUE(std::any_of(golden.begin(), golden.end(), [&](const Golden& g) { return g.name == n; }))
        << n << ".args has no recording in hashes.txt: run scripts/record-golden";
}

TEST(Golden, EachRecordingReplaysToItsRecordedState) {
  for (const Golden& g : listed()) {
    SCOPED_TRACE(g.name);
    std::string error;
    auto replay = load(kGolden / (g.name + ".dmr"), error);
    ASSERT_TRUE(replay) << g.name << ".dmr: " << error;
    EXPECT_EQ(eng::hash_hex(replay->final_hash), g.hash)
        << g.name << ".dmr is not the recording hashes.txt lists";
    EXPECT_EQ(replay->frame_count, g.frames);
    auto session = app::ReplaySession::create(std::move(*replay), error);
    ASSERT_NE(session, nullptr) << g.name << ": " << error << " (record the golden runs again?)";
    while (session->step()) {
      if (const auto& p = session->parting()) {
        ADD_FAILURE() << g.name << " parts from its recording at " << std::fixed << std::setprecision(2)
                      << p->second << " s (frame " << p->frame << "): state " << eng::hash_hex(p->replayed)
                      << ", recorded " << eng::hash_hex(p->recorded);
        break;
      }
    }
    if (session->parting()) continue;
    EXPECT_EQ(session->frames_run(), g.frames);
    EXPECT_EQ(eng::hash_hex(session->final_hash()), g.hash) << g.name << " ends in another state";
    EXPECT_TRUE(session->matches());
  }
}

}  // namespace
