// The game's own writing events, played by the real scenes' components over the SQLite
// store, with the k-th write, sync or lock failing: killed right after, the file holds the
// whole event or none of it; played on to a clean exit, it holds all of it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>

#include "content/scenes/scenes.h"
#include "content/scenes/vehicles.h"
#include "engine/core/game.h"
#include "engine/platform/game_models.h"
#include "engine/store/sqlite_store.h"
#include "game/GameController.h"
#include "game/RewardedVideoCounter.h"
#include "menu/Menu_Manager.h"
#include "stored_keys/StoredKeys.h"
#include "tests/engine/store/faulty_vfs.h"
#include "tests/engine/store/scratch_dir.h"

namespace {

using Values = std::map<std::string, std::int32_t, std::less<>>;
using Op = test::FaultyVfs::Op;

// The game keeps one Store for its whole life; the test swaps the SQLite file under it,
// fresh for every failing step, without rebuilding the scene.
class SwappableStore final : public eng::Store {
 public:
  std::int32_t get(std::string_view key) const override { return inner->get(key); }
  void set(std::string_view key, std::int32_t value) override { inner->set(key, value); }
  void erase_all() override { inner->erase_all(); }
  Values all() const override { return inner->all(); }
  bool persistent() const override { return inner->persistent(); }
  // Another file under the game is a change of every value.
  std::uint64_t write_count() const override { return (inner ? inner->write_count() : 0) + (swaps_ << 32); }
  void use(std::unique_ptr<eng::SqliteStore> store) {
    inner = std::move(store);
    ++swaps_;
  }

  std::unique_ptr<eng::SqliteStore> inner;

 protected:
  void begin_batch() override { batches_.push_back(std::make_unique<Batch>(*inner)); }
  void end_batch() override { batches_.pop_back(); }

 private:
  std::vector<std::unique_ptr<Batch>> batches_;
  std::uint64_t swaps_ = 0;
};

class SavedEventsFaults : public ::testing::Test {
 protected:
  SavedEventsFaults() {
    game_.log().set_echo(false);
    reopen();
    content::add_scenes(game_);
  }

  std::unique_ptr<eng::SqliteStore> open(const std::filesystem::path& file) {
    auto opened = eng::SqliteStore::open(file, nullptr);
    EXPECT_EQ(opened.error, eng::SqliteStore::OpenError::None) << opened.reason;
    return std::move(opened.store);
  }

  // A new, empty progress file under the running game.
  void reopen() {
    store_.use(nullptr);
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(dir_ / (std::string("progress.db") + suffix));
    store_.use(open(file_));
  }

  // Plays event at every failing step of every kind of fault; preset writes the keys the
  // event starts from. Returns how many steps failed.
  int play_with_faults(const char* name, const std::function<void()>& preset,
                       const std::function<void()>& event) {
    struct Fault {
      Op op;
      int error;
      const char* name;
    };
    const Fault faults[] = {{Op::Write, SQLITE_IOERR, "write I/O error"},
                            {Op::Write, SQLITE_FULL, "disk full"},
                            {Op::Sync, SQLITE_IOERR, "sync I/O error"},
                            {Op::Lock, SQLITE_IOERR, "lock I/O error"}};
    reopen();
    preset();
    const Values before = store_.all();
    event();
    const Values after = store_.all();
    EXPECT_NE(before, after) << name << " wrote nothing";
    int failures = 0;
    for (const Fault& fault : faults) {
      for (int k = 1;; ++k) {
        SCOPED_TRACE(std::string(name) + ", " + fault.name + " at call " + std::to_string(k));
        reopen();
        preset();
        EXPECT_EQ(store_.all(), before);
        vfs_.arm(fault.op, k, fault.error);
        event();
        const bool fired = vfs_.fired();
        // What a SIGKILL now leaves: the database and its WAL as they are on disk.
        const auto killed = dir_ / "killed";
        std::filesystem::remove_all(killed);
        std::filesystem::create_directories(killed);
        for (const char* suffix : {"", "-wal"})
          if (const auto from = dir_ / (std::string("progress.db") + suffix); std::filesystem::exists(from))
            std::filesystem::copy_file(from, killed / from.filename());
        vfs_.disarm();
        const Values kept = open(killed / "progress.db")->all();
        EXPECT_TRUE(kept == before || kept == after) << "half of the event was kept";
        store_.use(nullptr);  // a clean exit retries what failed
        EXPECT_EQ(open(file_)->all(), after);
        store_.use(open(file_));
        if (!fired) break;
        ++failures;
      }
    }
    return failures;
  }

  test::FaultyVfs vfs_;
  test::ScratchDir dir_;
  std::filesystem::path file_ = dir_ / "progress.db";
  SwappableStore store_;
  eng::GameWithModels game_{store_, eng::GameDef{.seed = 1}};
};

TEST_F(SavedEventsFaults, APurchaseAndTheSoundSwitchAreKeptWholeOrNotAtAll) {
  game_.load_scene_now(game_.scene_index(content::kMenuScene));
  auto* menu = game_.scene().find_first<Menu_Manager>();
  ASSERT_TRUE(menu);
  while (menu->car_no() != 2) menu->NextTruckSkin();  // the garage on vehicle 2
  const int price = content::load_vehicles()[2].price;
  auto preset = [&] {
    store_.set(keys::TotalCoins, price + 150);
    store_.set(keys::Sound, 0);
  };
  EXPECT_GT(play_with_faults("purchase", preset, [&] { menu->BuyThisCar(); }), 5);
  EXPECT_GT(play_with_faults("sound switch", preset, [&] { menu->SoundSetting(); }), 1);
}

TEST_F(SavedEventsFaults, AMissionRewardAndTheCoinOfferAreKeptWholeOrNotAtAll) {
  game_.load_scene_now(game_.scene_index(content::kGameplayScene));
  auto* controller = game_.scene().find_first<GameController>();
  ASSERT_TRUE(controller);
  const auto counters = game_.scene().find_all<RewardedVideoCounter>(true);
  ASSERT_EQ(counters.size(), 1u);
  auto preset = [&] {
    store_.set(keys::TotalCoins, 1000);
    store_.set(keys::TotalScores, 1234);
    store_.set(keys::ADTimer, 12);
  };
  EXPECT_GT(play_with_faults("mission reward", preset,
                             [&] {
                               controller->LevelNo = 0;
                               controller->CalculateScore();
                             }),
            5);
  EXPECT_GT(play_with_faults("coin offer", preset, [&] { counters[0]->TimeEnd(); }), 5);
}

}  // namespace
