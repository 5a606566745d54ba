/*
 * Checks ghost recordings of a mission run, first as data and then in play. The data tests build a
 * small track by hand, encode it, damage or age the bytes, and read it back, then sample positions
 * and format times. The play tests drive the gameplay scene with an autopilot under a fixed seed,
 * so two games given the same inputs can be compared frame by frame. Those games share state
 * through the ghost files in a temporary folder: one run or a direct save leaves a file there, and
 * the next game loads it when its mission starts.
 */
#include "content/features/ghost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>

#include "content/bot/autopilot.h"
#include "content/data/models.h"
#include "content/scenes/scenes.h"
#include "engine/physics/physics.h"
#include "engine/platform/user_settings.h"
#include "engine/replay/replay_file.h"
#include "engine/replay/state_hash.h"
#include "engine/ui/widgets.h"
#include "game/GameController.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// The sample times are unevenly spaced (0, 1, 3), so code that assumes a fixed interval gives
// wrong positions. Tests copy this track and change single fields; several expected numbers below
// depend on its values.
content::GhostTrack track() {
  content::GhostTrack t{.mission_type = 2, .level = 4, .vehicle = 3, .time = 12.5f};
  t.samples = {{0, {0, 0, 0}, {1, 0, 0, 0}}, {1, {10, 0, 0}, {1, 0, 0, 0}}, {3, {10, 0, 20}, {0, 0, 1, 0}}};
  return t;
}

TEST(GhostFile, ComesBackAsWrittenAndRefusesWhatIsNotAGhost) {
  std::string error;
  const auto bytes = content::encode_ghost(track());
  const auto back = content::parse_ghost(bytes, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->mission_type, 2);
  EXPECT_EQ(back->level, 4);
  EXPECT_EQ(back->vehicle, 3);
  EXPECT_EQ(back->time, 12.5f);
  ASSERT_EQ(back->samples.size(), 3u);
  EXPECT_EQ(back->samples[2].position, eng::Vec3(10, 0, 20));

  // Faults a file can have, each re-sealed so the checksum does not hide the check behind it.
  auto sealed = [](std::vector<std::uint8_t> b) {
    // Drops the old 8-byte checksum before hashing what remains. The input must hold at least 8
    // bytes, or the unsigned size wraps around.
    b.resize(b.size() - 8);
    eng::Hash64 h;
    h.bytes(b.data(), b.size());
    // The checksum is stored low byte first, whatever the byte order of the host.
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(h.value() >> (8 * i)));
    return b;
  };
  // Spoils the track before encoding, so the checksum is right for the bad value and the parser
  // has to reject the value itself.
  auto with = [&](const std::function<void(content::GhostTrack&)>& change) {
    content::GhostTrack t = track();
    change(t);
    return content::encode_ghost(t);
  };
  // The sample count sits in bytes 22 to 25, low byte first, just before the samples start at byte
  // 26. Changing it without touching the samples makes the two disagree.
  auto count_of = [&](std::uint32_t n) {
    auto b = bytes;
    for (int i = 0; i < 4; ++i) b[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    return sealed(b);
  };
  // Byte 30 lies among the samples. This copy is deliberately not re-sealed, so the stale checksum
  // is what gives it away.
  auto flipped = bytes;
  flipped[30] ^= 1;
  // Each text must appear within the parser's error, which proves that the intended check refused
  // the file. Cutting 40 bytes leaves the count at three with too little data behind it, and the
  // count 0xffffffff would overflow a size worked out in 32 bits.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> bad = {
      {"not a ghost", {}},
      {"damaged", flipped},
      {"samples do not fit", sealed(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 40))},
      {"samples do not fit", count_of(4)},
      {"samples do not fit", count_of(0xffffffffu)},
      {"names no level", with([](auto& t) { t.level = 9; })},
      {"names no level", with([](auto& t) { t.mission_type = 0; })},
      {"names no level", with([](auto& t) { t.time = NAN; })},
      {"out of order", with([](auto& t) { t.samples[2].t = 0.5f; })},
      {"not a number", with([](auto& t) { t.samples[1].position.x = INFINITY; })},
  };
  for (const auto& [reason, b] : bad) {
    EXPECT_FALSE(content::parse_ghost(b, error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << reason << ": " << error;
  }

  // A ghost kept before samples carried the wheels (format 1: 8 floats a sample) still
  // drives, its wheels still.
  std::vector<std::uint8_t> old(bytes.begin(), bytes.begin() + 26);
  // Byte 4 carries the format number. The rest of the 26-byte header is kept, including the count
  // of three.
  old[4] = 1;
  // Looping over a data member of the temporary track is sound because the reference extends the
  // whole temporary's life to the end of the loop. The three samples add 3 x 32 = 96 bytes.
  for (const content::GhostSample& s : track().samples)
    for (float f : {s.t, s.position.x, s.position.y, s.position.z, s.rotation.w, s.rotation.x, s.rotation.y,
                    s.rotation.z})
      for (int i = 0; i < 4; ++i)
        old.push_back(static_cast<std::uint8_t>(std::bit_cast<std::uint32_t>(f) >> (8 * i)));
  // Eight filler bytes stand where a checksum would be, because sealed() strips that many before
  // adding its own. Without them it would eat the last two floats.
  old.resize(old.size() + 8);
  const auto kept = content::parse_ghost(sealed(old), error);
  ASSERT_TRUE(kept) << error;
  ASSERT_EQ(kept->samples.size(), 3u);
  EXPECT_EQ(kept->samples[2].position, eng::Vec3(10, 0, 20));
  EXPECT_EQ(kept->samples[2].spin_deg[3], 0.f);
  auto roll = track();
  roll.samples[1].steer_deg = 12;
  // Spin is a running total that may pass a full turn. Were 400 wrapped to 40, the halfway reading
  // below would be 20 and the wheel would appear to roll too slowly.
  roll.samples[1].spin_deg = {400, 410, 420, 1e6f};
  const auto wheels = content::parse_ghost(content::encode_ghost(roll), error);
  ASSERT_TRUE(wheels) << error;
  EXPECT_EQ(wheels->samples[1].steer_deg, 12.f);
  EXPECT_EQ(wheels->samples[1].spin_deg[3], 1e6f);
  EXPECT_EQ(wheels->at(0.5f).spin_deg[0], 200.f);  // halfway from 0 to 400: no wrapping
}

TEST(GhostFile, PlacesTheGhostBetweenItsSamples) {
  const content::GhostTrack t = track();
  const struct {
    float at;
    // Times outside the track hold the first or last sample. Time 2 is halfway between the samples
    // at 1 and 3, so z is halfway from 0 to 20.
    eng::Vec3 position;
  } cases[] = {{-1, {0, 0, 0}},  {0, {0, 0, 0}},   {0.25f, {2.5f, 0, 0}},
               {2, {10, 0, 10}}, {3, {10, 0, 20}}, {99, {10, 0, 20}}};
  for (const auto& c : cases) {
    const eng::Vec3 p = t.at(c.at).position;
    EXPECT_NEAR(p.x, c.position.x, 1e-5f) << c.at;
    EXPECT_NEAR(p.z, c.position.z, 1e-5f) << c.at;
  }
  // A track with no samples must give the origin instead of reading a first sample that does not
  // exist.
  EXPECT_EQ(content::GhostTrack{}.at(1).position, eng::Vec3(0, 0, 0));
}

TEST(GhostFile, TimesReadAsARaceClock) {
  // Minutes, seconds and hundredths. Rounding comes before the split so that it can carry: 59.999
  // becomes 6000 hundredths and reads 01:00:00, not 00:59:100. Negative times read as zero.
  const std::vector<std::pair<float, std::string>> times = {
      {0, "00:00:00"}, {41.234f, "00:41:23"}, {59.999f, "01:00:00"}, {125.5f, "02:05:50"}, {-3, "00:00:00"}};
  for (const auto& [s, text] : times) EXPECT_EQ(content::format_race_time(s), text) << s;
  // The sign is chosen after rounding, so -0.001 shows as +0.00. Differences stay in seconds even
  // beyond a minute.
  const std::vector<std::pair<float, std::string>> differences = {
      {-1.4f, "-1.40"}, {0.25f, "+0.25"}, {0, "+0.00"}, {-0.001f, "+0.00"}, {-62.5f, "-62.50"}};
  for (const auto& [s, text] : differences) EXPECT_EQ(content::format_time_difference(s), text) << s;
}

// The gameplay scene with the autopilot driving its first mission, ghosts under dir.
struct GhostGame {
  test::Harness h{{.seed = 3}};
  // Points at the service the game owns, and stays null when dir is empty.
  content::GhostOptions* options = nullptr;
  std::vector<std::pair<std::string, bool>> completed;  // level, new best

  // Services are registered before the scene loads, so objects in it can find them from their
  // first frame. An absent setting registers no settings service at all, and an empty dir no ghost
  // options. The completion callback captures this, so the object must stay at one address.
  explicit GhostGame(const fs::path& dir, std::optional<bool> cli = std::nullopt,
                     std::optional<bool> setting = std::nullopt) {
    if (setting) {
      auto s = std::make_unique<eng::UserSettings>();
      s->ghost = *setting;
      h.game().set_service(std::move(s));
    }
    if (!dir.empty()) {
      auto o = std::make_unique<content::GhostOptions>();
      o->dir = dir;
      o->show = cli;
      o->on_completed = [this](const std::string& level, float, bool best) {
        completed.emplace_back(level, best);
      };
      options = &h.game().set_service(std::move(o));
    }
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
    h.scene().create("Autopilot").add<content::Autopilot>();
  }
  GameController& gc() { return *h.scene().find_first<GameController>(); }
  content::GhostRun& ghost() { return *h.scene().find_first<content::GhostRun>(); }
  // Waits for the start and then for the completion panel, each with its own limit; a mission that
  // fails to start returns false without the second wait.
  bool run_mission() {
    return h.run_until([&] { return gc().isRunning; }, 120) &&
           h.run_until([&] { return gc().CompletePanel->active_in_hierarchy(); }, 200);
  }
  std::string times() {
    eng::Object* label = h.scene().find("GhostTimes");
    return label ? label->get<eng::Text>()->text() : "";
  }
};

struct GhostRunTest : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("dm_ghost_test_" + std::to_string(getpid()));
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(GhostRunTest, TheFirstCompletionBecomesTheGhostTheNextRunRacesWithoutTouchingIt) {
  GhostGame first(dir);
  ASSERT_TRUE(first.run_mission());
  ASSERT_EQ(first.completed.size(), 1u);
  EXPECT_EQ(first.completed[0], std::make_pair(std::string("fire-1"), true));
  EXPECT_EQ(first.ghost().ghost_car(), nullptr);  // nobody to race the first time
  EXPECT_NE(first.times().find("FIRST BEST"), std::string::npos) << first.times();
  std::string error;
  const auto kept = content::load_ghost(dir / "fire-1.ghost", error);
  ASSERT_TRUE(kept) << error;
  EXPECT_GT(kept->time, 5.f);
  // A lower bound with two samples of slack for the ends of the run.
  EXPECT_GT(kept->samples.size(), static_cast<std::size_t>(kept->time / content::GhostRun::kSampleEvery) - 2);

  // The same drive again: the ghost drives it alongside, exactly where the car was.
  GhostGame second(dir);
  // Waits for the start by itself instead of calling run_mission(), because the ghost has to be
  // inspected in mid-run.
  ASSERT_TRUE(second.h.run_until([&] { return second.gc().isRunning; }, 120));
  second.h.run_seconds(3);
  eng::Object* ghost = second.ghost().ghost_car();
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->get<eng::Collider>() == nullptr);
  const eng::Vec3 car = second.gc().PlayerVehicle()->transform().position();
  EXPECT_LT(glm::distance(ghost->transform().position(), car), 1.5f);
  // Its wheels roll and steer as the car's did, relative to the car (the same drive twice).
  // On the frames a sample was taken (every third) they sit exactly as the car's; between,
  // the ghost rolls evenly where the car's wheels roll in 50 Hz physics steps. A still
  // wheel would be some 40 degrees further off each frame.
  eng::Object& player = *second.gc().PlayerVehicle();
  // The wheel's rotation in the body's own frame, so a small difference between the two bodies'
  // headings does not count against the wheels.
  auto turn_in = [](const eng::Object& body, const eng::Object& wheel) {
    return glm::inverse(body.transform().rotation()) * wheel.transform().rotation();
  };
  // The dot product of two unit quaternions is the cosine of half the angle: 90 degrees apart
  // gives about 0.707, whose arc cosine of 45 is doubled. The absolute value is needed because q
  // and -q are the same rotation, and the cap at 1 stops rounding from turning acos into NaN.
  auto degrees_apart = [](eng::Quat a, eng::Quat b) {
    return glm::degrees(2.f * std::acos(std::min(1.f, std::abs(glm::dot(a, b)))));
  };
  const char* names[4] = {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};
  std::array<int, 4> exact{};
  // Any nine frames in a row contain three sampled ones, which is where the minimum of three exact
  // matches per wheel comes from.
  for (int frame = 0; frame < 9; ++frame) {
    second.h.step();
    for (std::size_t i = 0; i < 4; ++i) {
      const eng::Ref<eng::Object>& copy = second.ghost().ghost_wheels()[i];
      ASSERT_TRUE(copy) << names[i];
      eng::Object* wheel = content::find_descendant(player, names[i]);
      ASSERT_NE(wheel, nullptr) << names[i];
      const float apart = degrees_apart(turn_in(*ghost, *copy), turn_in(player, *wheel));
      EXPECT_LT(apart, 45.f) << names[i] << ", frame " << frame;
      exact[i] += apart < 1.f;
    }
  }
  for (std::size_t i = 0; i < 4; ++i) EXPECT_GE(exact[i], 3) << names[i];
  ASSERT_TRUE(second.h.run_until([&] { return second.gc().CompletePanel->active_in_hierarchy(); }, 200));
  EXPECT_EQ(second.completed[0], std::make_pair(std::string("fire-1"), false));  // a tie is no new best
  // The expected text is built from the first run's saved time, so it also proves that the second
  // run took equally long.
  EXPECT_EQ(second.times(), "TIME " + content::format_race_time(kept->time) + "   BEST " +
                                content::format_race_time(kept->time) + "   +0.00");
  EXPECT_EQ(second.ghost().ghost_car(), nullptr);

  // Racing a ghost changed nothing of the run: it hashes as one with no ghosts at all.
  GhostGame plain({});
  // The state hash can only match at the same moment, so the plain game is stepped on until its
  // clock reaches the second game's.
  ASSERT_TRUE(plain.run_mission());
  while (plain.h.game().clock().real_ns() < second.h.game().clock().real_ns()) plain.h.step();
  EXPECT_EQ(eng::hash_game_state(plain.h.game()), eng::hash_game_state(second.h.game()));
}

TEST_F(GhostRunTest, AFasterRunReplacesTheGhostAndSaysByHowMuch) {
  // Mission type 1 with level 0 is what the file name fire-1 stands for. The time of 500 seconds
  // is far slower than the autopilot and reads 08:20:00.
  content::GhostTrack slow = track();
  slow.mission_type = 1;
  slow.level = 0;
  slow.time = 500;
  std::string error;
  ASSERT_TRUE(content::save_ghost(dir / "fire-1.ghost", slow, error)) << error;
  GhostGame g(dir);
  ASSERT_TRUE(g.run_mission());
  ASSERT_EQ(g.completed.size(), 1u);
  EXPECT_TRUE(g.completed[0].second);
  // The match stops at the minus sign because the exact gain depends on the drive.
  EXPECT_NE(g.times().find("NEW BEST (was 08:20:00, -"), std::string::npos) << g.times();
  const auto kept = content::load_ghost(dir / "fire-1.ghost", error);
  ASSERT_TRUE(kept) << error;
  EXPECT_LT(kept->time, 500.f);
}

// settings.toml's ghost switch decides unless --ghost was given, and it is read as each
// mission starts: the options panel's row counts from the next level on.
TEST_F(GhostRunTest, TheGhostSettingDecidesUnlessTheCommandLineSaid) {
  std::string error;
  content::GhostTrack best = track();
  best.mission_type = 1;
  best.level = 0;
  best.time = 500;
  ASSERT_TRUE(content::save_ghost(dir / "fire-1.ghost", best, error)) << error;
  const struct {
    const char* what;
    std::optional<bool> cli, setting, set_later;
    bool shown;
  } cases[] = {
      {"no settings file", {}, {}, {}, true},
      {"setting on", {}, true, {}, true},
      {"setting off", {}, false, {}, false},
      {"--ghost on over the setting", true, false, {}, true},
      {"--ghost off over the setting", false, true, {}, false},
      {"turned off in the options before the mission", {}, true, false, false},
      {"turned on in the options before the mission", {}, false, true, true},
  };
  for (const auto& c : cases) {
    // A fresh game for each row. The missions are not driven to completion, so the saved best
    // stays the same for all of them.
    GhostGame g(dir, c.cli, c.setting);
    g.h.step();
    // Changed after the scene has run a frame but before the mission starts, which tells a setting
    // read at mission start from one read at load. Rows that use this also need a setting, since
    // that is what registers the service.
    if (c.set_later) g.h.game().service<eng::UserSettings>().ghost = *c.set_later;
    ASSERT_TRUE(g.h.run_until([&] { return g.gc().isRunning; }, 120)) << c.what;
    g.h.step();
    EXPECT_EQ(g.ghost().ghost_car() != nullptr, c.shown) << c.what;
  }
}

}  // namespace
