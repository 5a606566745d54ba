// What spins in the gameplay scene (gifts, reward objects, the zones' icons and the
// checkpoints' markers) turns at a rate the eye follows: 60 to 120 degrees a second, so
// frames in a row at 60 fps each show the object a little further round. A box turned by a
// multiple of 90 degrees a frame shows the same face every frame and looks still.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "content/scenes/scenes.h"
#include "effects/RotateMe.h"
#include "game/GameController.h"
#include "tests/support/harness.h"

namespace {

// The turn between two world rotations, in degrees (0 to 180).
float turnBetween(eng::Quat a, eng::Quat b) {
  return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

// Every shown spinning object over `frames` frames in a row: each frame-to-frame turn.
std::map<std::string, std::vector<float>> turnsOfShownSpinners(test::Harness& h, int frames) {
  std::map<const RotateMe*, eng::Quat> last;
  std::map<std::string, std::vector<float>> turns;
  for (int f = 0; f <= frames; ++f) {
    for (const RotateMe* r : h.scene().find_all<RotateMe>()) {
      const eng::Quat now = r->transform().rotation();
      const eng::Object* parent = r->transform().parent();
      if (auto it = last.find(r); it != last.end())
        turns[r->object().name() + " of " + (parent ? parent->name() : "the scene")].push_back(
            turnBetween(it->second, now));
      last[r] = now;
    }
    h.step();
  }
  return turns;
}

void expectFollowableTurns(const std::map<std::string, std::vector<float>>& turns, const char* where) {
  for (const auto& [name, perFrame] : turns) {
    // 60 to 120 degrees a second is 1 to 2 degrees a 60 Hz frame, every frame.
    const auto [least, most] = std::minmax_element(perFrame.begin(), perFrame.end());
    EXPECT_GE(*least, 1.0f - 1e-3f) << where << ": " << name << " turns " << *least << " degrees a frame";
    EXPECT_LE(*most, 2.0f + 1e-3f) << where << ": " << name << " turns " << *most << " degrees a frame";
  }
}

TEST(GameplaySpins, PickupsIconsAndMarkersTurnSixtyToOneHundredTwentyDegreesASecond) {
  for (int type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    test::Harness h({.seed = 3, .label_meshes = false});
    content::add_scenes(h.game());
    h.game().load_scene_now(h.game().scene_index(content::kGameplayScene));
    h.step();
    auto* gc = h.scene().find_first<GameController>();
    ASSERT_NE(gc, nullptr);
    if (type == 1) {
      // Free roam: the gifts, the reward objects and the zones' icons.
      const auto turns = turnsOfShownSpinners(h, 4);
      int gifts = 0, rewards = 0;
      for (const auto& [name, perFrame] : turns) {
        gifts += name.starts_with("Gift");
        rewards += name.starts_with("RewardObj");
      }
      EXPECT_GT(gifts, 0);
      EXPECT_GT(rewards, 0);
      expectFollowableTurns(turns, "free roam");
    }
    // A mission of the type shows its course's markers.
    gc->MissionType = type;
    gc->StartMissionClick();
    ASSERT_TRUE(h.run_until([&] { return gc->isRunning; }, 12));
    const auto turns = turnsOfShownSpinners(h, 4);
    int markers = 0;
    for (const auto& [name, perFrame] : turns) markers += name.starts_with("Marker");
    EXPECT_GT(markers, 0) << "no marker shown in the mission";
    expectFollowableTurns(turns, "mission");
  }
}

}  // namespace
