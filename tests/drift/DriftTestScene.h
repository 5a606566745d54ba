#pragma once
// A drift panel as the gameplay scene sets it up, with every reference of DriftManager
// wired, and a stand-in for the vehicle feed that reports a slide and a speed the test
// chooses on the same schedule as DriftFeed (slide every physics step, speed every frame).
#include <functional>

#include "drift/DriftManager.h"
#include "engine/core/game.h"
#include "engine/ui/widgets.h"
#include "tests/support/harness.h"

namespace drifttest {

class ScriptedFeed : public eng::Component {
 public:
  eng::Ref<DriftManager> manager;
  bool slide = false;
  float kmh = 0;

  void physics_step() override {
    if (!manager) return;
    if (slide)
      manager->StartDrfit();
    else
      manager->StopDrift();
  }
  void update() override {
    if (!manager) return;
    manager->isDriftingTemp = slide;
    manager->speed = kmh;
  }
};

struct DriftPanel {
  DriftManager* dm = nullptr;
  ScriptedFeed* feed = nullptr;
  eng::Object* menu = nullptr;
  eng::Text* points = nullptr;
  eng::Text* total = nullptr;
  eng::Text* factor = nullptr;
  eng::Slider* health = nullptr;
  eng::Image* healthFill = nullptr;
  eng::Object* damageIcon = nullptr;
  eng::Image* delayBar = nullptr;
  eng::Object* airMsg = nullptr;
  eng::Object* goodJump = nullptr;
  eng::Object* coinsMsgAir = nullptr;
  eng::Object* freeCashMsg = nullptr;
  eng::Object* videoCashMsg = nullptr;
  eng::Object* videoPanel = nullptr;
  eng::Object* testAdPanel = nullptr;
  eng::Object* probe = nullptr;

  std::string pointsText() const { return points->text(); }
  std::string totalText() const { return total->text(); }
  std::string factorText() const { return factor->text(); }
};

inline eng::Object& hidden(eng::Scene& s, const char* name, eng::Object* parent = nullptr) {
  eng::Object& o = s.create(name, parent);
  o.set_active(false);
  return o;
}

// Builds the panel into s. configure runs on the manager before the scene goes live, so
// fields the creation step reads (mode, road detection) take effect.
inline DriftPanel build_panel(eng::Scene& s, const std::function<void(DriftManager&)>& configure = {}) {
  DriftPanel p;
  eng::Object& canvas = s.create("Canvas");
  canvas.add<eng::Canvas>();
  p.menu = &hidden(s, "DriftScoreMenu", &canvas);
  p.points = &s.create("DriftScoreText", p.menu).add<eng::Text>();
  p.total = &s.create("TotalDriftScoreText", &canvas).add<eng::Text>();
  p.factor = &s.create("DriftFactorText", p.menu).add<eng::Text>();
  eng::Object& healthBar = s.create("HealthSlider", &canvas);
  p.health = &healthBar.add<eng::Slider>();
  p.healthFill = &s.create("Fill", &healthBar).add<eng::Image>();
  p.damageIcon = &s.create("DamageIcon", &canvas);
  p.delayBar = &s.create("DelaySlider", &canvas).add<eng::Image>();
  p.airMsg = &hidden(s, "AirTimeUiMsg", &canvas);
  p.goodJump = &hidden(s, "GoodJump", &canvas);
  p.coinsMsgAir = &hidden(s, "GetCoinsMsgAir", &canvas);
  p.freeCashMsg = &hidden(s, "FreeCashUiMsg", &canvas);
  p.videoCashMsg = &hidden(s, "VideoCashBackUiMsg", &canvas);
  p.videoPanel = &hidden(s, "VideoUIPenal", &canvas);
  p.testAdPanel = &hidden(s, "TestAdPenal", &canvas);
  p.probe = &s.create("RaycastSpot");

  p.dm = &s.create("DriftManager").add_with<DriftManager>([&](DriftManager& dm) {
    dm.driftScoreText = p.points;
    dm.totalDriftScoreText = p.total;
    dm.driftScoreMenu = p.menu;
    dm.healthSlider = p.health;
    dm.healthSliderImage = p.healthFill;
    dm.damageIcon = p.damageIcon;
    dm.delaySliderImage = p.delayBar;
    dm.AirTimeUiMsg = p.airMsg;
    dm.GoodJump = p.goodJump;
    dm.GetCoinsMsgAir = p.coinsMsgAir;
    dm.FreeCashUiMsg = p.freeCashMsg;
    dm.VideoCashBackUiMsg = p.videoCashMsg;
    dm.VideoUIPenal = p.videoPanel;
    dm.TestAdPenal = p.testAdPanel;
    dm.driftFactorText = p.factor;
    dm.raycastSpot = p.probe;
    if (configure) configure(dm);
  });
  p.feed = &s.create("Vehicle").add<ScriptedFeed>();
  p.feed->manager = p.dm;
  return p;
}

}  // namespace drifttest
