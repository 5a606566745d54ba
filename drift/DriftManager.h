#pragma once
// The gameplay scene's drift scoring. The vehicle feed (DriftFeed) reports sliding every
// physics step and the speed every frame; from that a drift starts at the first slide and
// ends once the vehicle has not slid for driftTime seconds. While it lasts the drift gains
// points every 60 Hz reference frame of game time and a multiplier that grows by one every
// driftFactorDelay seconds; when it ends, points x multiplier x the mode's banking factor
// go into the banked total. Banked points reach the stored "TotalScores" every 3 seconds,
// which the mission outcome pays out as coins.
//
// Scene set-up: every widget and object reference below is set by the scene for every mode
// (the creation step shows or hides the bars in all of them). A missing one is logged once
// when the component starts and then skipped, so a half-built panel never stops play. The
// component must not sit on driftScoreMenu or below it: hiding the panel would end the
// component's own sequences.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"

enum class DriftMode : std::int32_t {
  Normal = 0,      // points only; a drift banks at half value
  Power = 1,       // adds the health bar that fills while sliding
  Delay = 2,       // a delay bar must drain before a drift scores
  DelayPower = 3,  // both bars
};

class DriftManager : public eng::Component {
 public:
  // Select Drift Mode
  DriftMode driftMode = DriftMode::Normal;

  // Run-time, read by the panel and the mission outcome; not authored.
  float driftScore = 0;       // points of the current drift, before the multiplier
  float totalDriftScore = 0;  // banked total of this scene visit

  // Informations
  eng::Ref<eng::Text> driftScoreText;       // current drift's points
  eng::Ref<eng::Text> totalDriftScoreText;  // points the next completion pays

  // Drift Score Menu: shown while a drift scores; holds the two drift labels.
  eng::Ref<eng::Object> driftScoreMenu;

  bool isDrifting = false;
  bool saved = false;  // the last drift has been banked; true between drifts
  float speed = 0;     // km/h, written by the vehicle feed every frame

  // Power Mode Visuals
  eng::Ref<eng::Slider> healthSlider;
  eng::Ref<eng::Image> healthSliderImage;  // its colour shows the level
  float maxHealth = 300;
  eng::Ref<eng::Object> damageIcon;  // shown above 90 % of maxHealth

  // Delay Mode Visuals
  eng::Ref<eng::Image> delaySliderImage;  // fill 1 = full delay still to drain

 private:
  bool canDrift = false;  // the delay bar has drained in the current drift

 public:
  float driftDelaySpeed = 10;

  // Airtime: three messages shown one after another.
  eng::Ref<eng::Object> AirTimeUiMsg;
  eng::Ref<eng::Object> GoodJump;
  eng::Ref<eng::Object> GetCoinsMsgAir;

  // Cashbacks
  eng::Ref<eng::Object> FreeCashUiMsg;
  eng::Ref<eng::Object> VideoCashBackUiMsg;
  eng::Ref<eng::Object> VideoUIPenal;
  eng::Ref<eng::Object> TestAdPenal;

  bool AirTime = false;         // an air-time bonus is running; blocks a second one
  bool isDriftingTemp = false;  // the vehicle slides right now; written every frame by the feed

 private:
  bool isRunningDrift = false;  // a stopDriftNow sequence is pending

 public:
  // Between Drifts Time: seconds of game time without sliding that end a drift.
  float driftTime = 1;

  // Drift Factor Visuals
  float driftFactorDelay = 1;  // seconds of game time between two multiplier steps
  eng::Ref<eng::Text> driftFactorText;

 private:
  float driftFactor = 1;

  // Only On Road Drift
  std::optional<eng::RaycastHit> hit;  // the last probe that hit something

 public:
  bool showDebug = false;  // draw the probe and log what it hits; cleared when probing starts

 private:
  eng::Color color = eng::kGreen;  // probe line: red after a road hit, green otherwise

 public:
  bool roadDetection = false;
  std::string roadTag = "Road";  // compared exactly, case included

 private:
  bool isOnRoad = false;

 public:
  // Probe point: the ray leaves its position along its own down axis, so it has to ride
  // with the vehicle, up axis away from the ground.
  eng::Ref<eng::Object> raycastSpot;

  // Called by the vehicle feed every physics step.
  void StartDrfit();
  void StopDrift();

  // Air-time bonus (+30 to "TotalScores" after 4.5 s, 9.5 s in all). Started on this
  // component by the vehicle feed when a detecting wheel has been airborne 50 frames.
  eng::Sequence AirTimeCollect();
  // Cashbacks (+500 after 1.5 s / +800 after 6 s); Obj is hidden while they run. Nothing
  // in the game starts them; they are public for other components to start.
  eng::Sequence FreeCashbackCollection(eng::Ref<eng::Object> Obj);
  eng::Sequence VideoCashbackCollection(eng::Ref<eng::Object> Obj);

  // Read-only views of the run-time state, for the panel's diagnostics and tests.
  float currentDriftFactor() const { return driftFactor; }
  bool delayDrained() const { return canDrift; }
  bool onRoad() const { return isOnRoad; }
  bool stopPending() const { return isRunningDrift; }

  void on_enable() override;
  void on_start() override;
  void update() override;

 private:
  eng::Sequence stopDriftNow();
  eng::Sequence DriftFactor();
  eng::Sequence RayscastUpdate();
  void Raycast();
  eng::Sequence saveScore();

  void reportMissingReferences();
  bool panelOpen() const;

  // The mode handlers and the rules they are built from.
  void normalUpdate();
  void powerUpdate();
  void delayUpdate();
  void delayPowerUpdate();
  void delayModeUpdate(bool withHealth);
  void accrue();
  void openPanel();
  void showPoints();
  void bank(float bankingFactor);
  void closePanel();
  void healthColour();
  void healthWhileDrifting();
  void healthDecay();
  void delayDrain();
  void delayReset();

  void setHealthShown(bool shown);
  void setDelayShown(bool shown);
  // The banked-total label shows what is still to be paid.
  void showOwed();
  void handleDevKeys();

  // Banked points already credited to "TotalScores", so each save adds only what was
  // banked since the one before. Whole points only: the fraction waits for the next save.
  float savedDriftScore = 0;
  bool started = false;
  // "TotalScores" when the label was last written; a change from elsewhere rewrites it.
  std::int64_t shownStored = 0;
  eng::TickCounter healthTicks;
  int healthSteps = 0;  // health-bar steps due this frame
};
