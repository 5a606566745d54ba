#pragma once
// The gameplay scene's one controller: free-roam placement, the mission start sequence and
// timer, the mission outcome and rewards, pause and leaving, and the in-mission ad breaks
// and coin offer.
//
// The controller keeps no pointer to the player's vehicle: every operation reads
// "SelectedCar" again and takes that entry of AllCars, so a garage choice made in another
// scene is always honoured.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace eng {
class RigidBody;
class Store;
}  // namespace eng

class GameController : public eng::Component {
 public:
  // Player vehicles by vehicle number 0..14; each carries a RigidBody, an eng::Vehicle and a
  // PlayerVehicleBehavior.
  std::vector<eng::Ref<eng::Object>> AllCars;
  // Fire missions (type 1): level objects 0..8, their start placements and seconds allowed.
  std::vector<eng::Ref<eng::Object>> AllFireLevels;
  std::vector<eng::Ref<eng::Object>> AllFireLevelPos;
  std::vector<float> FireLevelTime;
  eng::Ref<eng::Object> LevelInfoFire;
  // Sphere missions (type 3).
  std::vector<eng::Ref<eng::Object>> AllSphereLevels;
  std::vector<eng::Ref<eng::Object>> AllSphereLevelPos;
  std::vector<float> SphereLevelTime;
  eng::Ref<eng::Object> LevelInfoSphere;
  // Power missions (type 2).
  std::vector<eng::Ref<eng::Object>> AllPowerLevels;
  std::vector<eng::Ref<eng::Object>> AllPowerLevelPos;
  std::vector<float> PowerLevelTime;
  eng::Ref<eng::Object> LevelInfoPower;
  // Checkpoint flash per mission type: 0 fire, 1 power, 2 sphere.
  std::vector<eng::Ref<eng::Object>> CheckFades;
  // Free-roam mission markers, hidden while a mission is set up and played.
  eng::Ref<eng::Object> MissionObject;
  // Free-roam spawn spots; entries 0..8 are used.
  std::vector<eng::Ref<eng::Object>> AllMissionPos;
  float startTime = 0;  // game seconds at the last timer start
  float stopTime = 0;
  float timerTime = 0;  // mission seconds left
  bool isRunning = false;
  eng::Ref<eng::Object> TimerObj;
  eng::Ref<eng::Object> CheckObj;
  eng::Ref<eng::Object> GetCoinsAnimObj;
  eng::Ref<eng::Object> RewardedADForCoinsPanel;
  eng::Ref<eng::Object> LoadingForAd;
  eng::Ref<eng::Object> DummyADPanel;
  eng::Ref<eng::Text> TimerText;        // minutes:seconds:hundredths
  eng::Ref<eng::Text> TotalCheckText;   // checkpoints of the course
  eng::Ref<eng::Text> GetCheckText;     // checkpoints passed
  eng::Ref<eng::Text> InGameCoinsText;  // the gifts of this visit; never stored
  eng::Ref<eng::Object> StartMissionBtn;
  eng::Ref<eng::Object> MissionActiveLoading;
  eng::Ref<eng::Object> AllControls;
  eng::Ref<eng::Object> CompleteNotice;
  eng::Ref<eng::Object> CompletePanel;
  eng::Ref<eng::Object> FailNotice;
  eng::Ref<eng::Object> FailedPanel;
  eng::Ref<eng::Object> uiPause;
  eng::Ref<eng::Object> UiAppReviewObject;
  eng::Ref<eng::Object> Counter1;
  eng::Ref<eng::Object> Counter2;
  eng::Ref<eng::Object> Counter3;
  eng::Ref<eng::Object> CounterGo;
  eng::Ref<eng::Object> CoinsParicles;
  eng::Ref<eng::Object> CoinsFade;
  // Mission type of the zone last entered: 0 none yet, 1 fire, 2 power, 3 sphere.
  std::int32_t MissionType = 0;
  std::int32_t LevelNo = 0;
  std::int32_t RandomMissionNo = 0;
  eng::Ref<eng::Text> TimeLeftText;
  eng::Ref<eng::Text> MissionRewardText;
  eng::Ref<eng::Text> CheckpointRewardText;
  eng::Ref<eng::Text> TotalText;
  eng::Ref<eng::Text> AdtimerText;

  // Mission start and timer. The start button plays the click and runs LoadingToMission:
  // 4 real seconds of loading, then a 4-picture countdown of 1 real second each, then the
  // timer, whatever the time scale.
  void StartMissionClick();
  // Starts the countdown of timerTime (game time) unless it already runs; logs "START".
  void TimerStart();
  // The course's size and progress, written with two digits at least (7 -> "07").
  void StartTotalCheckInfo(std::int32_t GetCheck);
  void UpdateCheckInfo(std::int32_t GetCheck);
  void DefualtPlayerDrag();

  // Outcome. The course calls CallMissionComplete after its last checkpoint: the timer
  // stops, CalculateScore credits the level's reward plus the visit's drift points (paid
  // once), then the notice shows for 3 game seconds and the completion panel follows. A
  // mission whose time ran out (or that was failed) is not completed and pays nothing.
  void CallMissionComplete();
  void CalculateScore();
  void AppReviewPanelClose();
  // Stops the timer and runs the failure notice and panel; nothing is stored.
  void CallMissionFail();
  // Advances the stored level of MissionType (8 wraps to 0) and starts it.
  void NextLevelClick();

  // Pause, resume and leaving. Pausing crawls time at 0.0001 and mutes; resuming restores
  // full volume only when neither "Sound" nor "SoundCheck" mutes it.
  void PGame();
  void RGame();
  // 0 touch buttons, 1 steering wheel, 2 tilt; any other value keeps the mode. Resumes.
  void SetController(std::int32_t c);
  void Replay();  // loads "Gameplay" again
  void Home();    // loads "Menu_scene"
  // Declines the mission of the zone: hides the information panels; MissionType stays.
  void LeaveMissionClick();
  // From an outcome panel back to free roam at a random spot; the level played is put away.
  void LeaveLevelBtn();

  // Coin offer: pays 800 coins at once, then holds an ad break that closes the offer.
  void ShowAdsOnRewarded();
  // The offer's close button: nothing is paid; play goes on, or stays paused under the
  // pause panel.
  void CloseRewardAdDummy();

  // The timed sequences, started under their own names. ResetToMissionPos has no caller in
  // the game; a scene control may start it:
  //   gc->start_sequence("ResetToMissionPos", gc->ResetToMissionPos());
  eng::Sequence LoadingToMission();
  eng::Sequence MissionComplete();
  eng::Sequence MissionFailed();
  eng::Sequence ResetToMissionPos();
  // Counts real seconds into "ADTimer"; at 40 it resets the count and starts ShowAD, whose
  // end starts the count again. Started at creation.
  eng::Sequence CallToAdAfter25Seconds();
  // An ad break: with a connection, time stops for 3 + 1.5 real seconds around an
  // interstitial request, under the LoadingForAd overlay. It ends in play, or in the
  // pause's crawl when the pause panel is up.
  eng::Sequence ShowAD();
  eng::Sequence ShowADReward();

  // The player's vehicle: AllCars at the stored "SelectedCar", or entry 0 when the stored
  // number is outside the list (said once in the log); nullptr when AllCars is empty or the
  // entry is gone.
  eng::Object* PlayerVehicle();

  void on_create() override;
  void update() override;

 private:
  // One row of the mission type table.
  struct MissionLevels {
    std::string_view levelKey;
    std::vector<eng::Ref<eng::Object>>* levels;
    std::vector<eng::Ref<eng::Object>>* placements;
    std::vector<float>* times;
    int fadeIndex;
  };
  std::optional<MissionLevels> levelsOf(std::int32_t missionType);
  std::int32_t storedLevel(const MissionLevels& row);

  eng::RigidBody* vehicleBody();
  void setVehicleDrag(float drag);
  void placeVehicle(const eng::Ref<eng::Object>& spot);
  void spawnAtRandomSpot();
  void playClickSound();
  void restoreVolume();
  void setUpLevel();
  void writeTimerText(float t);
  void bringBannerBack();
  // An ad break's first step (time stopped, overlay up, banner down) and its last (overlay
  // down, the banner that was shown before brought back).
  void openAdBreak();
  void closeAdBreakOverlay();

  // The timer ran out or the mission was failed; cleared by the next mission start.
  bool missionFailed = false;
  // A level was set up and its course has not yet reported its size: the checkpoint count
  // is shown with that report, not a frame before with the last course's (or no) total.
  bool countAwaitsCourse = false;
  // The level object set up by the last mission start; hidden when the player leaves.
  eng::Ref<eng::Object> currentLevel;
  // The out-of-range stored values already reported, so the log says it once.
  std::optional<std::int32_t> reportedBadCar;
  std::optional<std::int32_t> reportedBadLevel;
  // "SelectedCar" as last read, asked for several times a frame: read again only after a
  // write to the store (of any key) or from another store.
  std::int32_t selectedCar();
  const eng::Store* selectedCarStore = nullptr;
  std::uint64_t selectedCarWrites = 0;
  std::int32_t selectedCarValue = 0;
};
