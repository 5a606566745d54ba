/*
 * Builds the gameplay HUD once, in code, and hands its pieces to the two objects that run it.
 * build_gameplay_hud calls one builder per display; each creates its widgets under the shared
 * canvas and stores references in fields of GameController or DriftManager, which can then show,
 * hide and write them. Control flows back through button lambdas that call the controller's
 * operations. Object names are part of the wiring: the sound pass and the back controls at the end
 * go by button names, so both run after the builders. Boxes give centre and size, measured from
 * the parent's lower left corner.
 */
#include "content/scenes/gameplay_hud.h"

#include "ads/appreview.h"
#include "content/features/control_prompts.h"
#include "content/features/options_panel.h"
#include "content/features/touch_visibility.h"
#include "content/scenes/drive_control_views.h"
#include "content/ui_kit/ui_kit.h"
#include "drift/DriftManager.h"
#include "effects/Button_Sound.h"
#include "effects/EnableFalseAfterDelay.h"
#include "effects/FadeDisable.h"
#include "effects/GetCoinsAnimEnd.h"
#include "effects/GradientText.h"
#include "effects/TextCount.h"
#include "effects/starFxController.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/game.h"
#include "engine/platform/launch_options.h"
#include "engine/replay/state_hash.h"
#include "engine/vehicle/drive_control.h"
#include "engine/vehicle/vehicle.h"
#include "game/GameController.h"
#include "game/OfferCountdown.h"
#include "game/RewardedVideoCounter.h"

namespace content {
namespace {

using eng::kGreen;
using eng::kRed;
using eng::kWhite;
using ui::Box;
using ui::kBlueBtn;
using ui::kGold;
using ui::kGreenBtn;
using ui::kGreyBtn;
using ui::kPanel;
using ui::kRedBtn;

const eng::Color kOrange{0.97f, 0.55f, 0.1f, 1};

// Hidden by default, because a panel is built long before the event that shows it. The object is
// returned rather than the image, so callers can add children to it and store it in a reference
// field.
eng::Object& panel(eng::Object& parent, const std::string& name, Box box, bool shown = false) {
  auto& img = ui::image(parent, name, box, kPanel);
  img.object().set_active(shown);
  return img.object();
}

// A full-screen message that plays for `seconds` and switches itself off.
eng::Object& flash_message(eng::Object& parent, const std::string& name, const std::string& text,
                           eng::Color color, float y, float seconds) {
  // The timer and the Pulse animation sit on the same object, which is built switched off, so
  // showing a message takes no more than switching that one object on.
  auto& t = ui::label(parent, name, {640, y, 900, 80}, text, 54, color);
  auto& o = t.object();
  o.add<EnableFalseAfterDelay>().delay = seconds;
  o.add<eng::Animator>().default_state = "Pulse";
  o.set_active(false);
  return o;
}

// A screen flash that fades out and hides itself at the end of its animation.
eng::Object& screen_flash(eng::Object& parent, const std::string& name, eng::Color color) {
  auto& img = ui::image(parent, name, {640, 360, 1280, 720}, color, "");
  auto& o = img.object();
  // The flash covers the full 1280 by 720 canvas; without this it could take the presses meant for
  // the buttons beneath it while it fades.
  img.raycast_target = false;
  auto& anim = o.add<eng::Animator>();
  anim.default_state = "Fade Out";
  auto& fd = o.add<FadeDisable>();
  // The lambda outlives this function but stays valid: capturing the reference fd binds to the
  // component itself, not to the local name. The 0.6 seconds are the end of Fade Out, so they have
  // to follow if that animation changes length.
  anim.add_event("Fade Out", 0.6f, [&fd] { fd.EnableFalse(); });
  o.set_active(false);
  return o;
}

// Caption and number share one line without touching: the caption spans x 110 to 410 and the
// number 420 to 620. Only the number's label is returned, for the caller to store; the caption is
// fixed.
eng::Text& reward_row(eng::Object& parent, const std::string& caption, const std::string& name, float y) {
  ui::label(parent, caption + " Caption", {260, y, 300, 44}, caption, 28, {0.85f, 0.88f, 0.95f, 1},
            eng::TextAlign::MiddleLeft);
  auto& t = ui::label(parent, name, {520, y, 200, 44}, "0", 32, kGold, eng::TextAlign::MiddleRight);
  return t;
}

// Free-roam and mission displays: the coins held and the ad count, top left.
void coin_and_ad_badges(eng::Object& canvas, GameController& gc) {
  // The icon and the number are placed inside the badge, so changing the badge's position moves
  // all three together.
  auto& coins = ui::image(canvas, "CoinsBadge", {150, 680, 220, 56}, kPanel).object();
  ui::image(coins, "CoinIcon", {30, 28, 36, 36}, kGold, "coin");
  gc.InGameCoinsText =
      ui::label(coins, "InGameCoinsText", {130, 28, 150, 44}, "0", 30, kGold, eng::TextAlign::MiddleLeft);
  // Leaves 5 units of air under the coins: that badge ends at 680 - 28 = 652 and this one begins
  // at 630 + 17 = 647.
  auto& adBadge = ui::image(canvas, "AdBadge", {150, 630, 220, 34}, {0, 0, 0, 0.45f}).object();
  ui::label(adBadge, "AdCaption", {70, 17, 120, 30}, "Ad count", 18, {0.7f, 0.72f, 0.8f, 1});
  gc.AdtimerText = ui::label(adBadge, "AdtimerText", {175, 17, 70, 30}, "0", 20, {0.9f, 0.9f, 0.95f, 1});
}

// The mission's timer and its checkpoint count, top centre.
void mission_status(eng::Object& canvas, GameController& gc) {
  // The controller gets the box and its text separately, so it can switch the whole display as one
  // and rewrite the digits alone. The checkpoint count below is handed over the same way.
  auto& timer = ui::image(canvas, "TimerObj", {640, 672, 240, 64}, kPanel).object();
  gc.TimerObj = timer;
  gc.TimerText = ui::label(timer, "TimerText", {120, 32, 230, 56}, "00:00:00", 40, kWhite);
  auto& check = ui::image(canvas, "CheckObj", {640, 612, 200, 44}, kPanel).object();
  gc.CheckObj = check;
  ui::image(check, "CheckIcon", {26, 22, 28, 28}, kOrange, "flag");
  // The count reads "00/00" but is three labels, so either number can be rewritten without
  // touching the other or the slash.
  gc.GetCheckText = ui::label(check, "GetCheckText", {80, 22, 60, 40}, "00", 28, kWhite);
  ui::label(check, "CheckSlash", {112, 22, 20, 40}, "/", 28, {0.7f, 0.7f, 0.75f, 1});
  gc.TotalCheckText = ui::label(check, "TotalCheckText", {148, 22, 60, 40}, "00", 28, kWhite);
}

// The drift score and factor, the total, the health and the delay bars.
void drift_panel(eng::Object& canvas, DriftManager& drift) {
  auto& driftMenu = ui::group(canvas, "DriftScoreMenu", {640, 520, 420, 130});
  drift.driftScoreMenu = driftMenu;
  drift.driftScoreText = ui::label(driftMenu, "DriftScoreText", {210, 80, 400, 70}, "0", 64, kGold);
  // Reached through the reference stored just above, so that assignment has to come first.
  auto& grad = drift.driftScoreText->object().add<GradientText>();
  grad.StartColor = {255, 230, 90, 255};
  grad.EndColor = {255, 120, 20, 255};
  drift.driftFactorText = ui::label(driftMenu, "DriftFactorText", {210, 26, 200, 40}, "1x", 34, kOrange);
  // Only the running score and its factor start hidden; the total and the health bar are left
  // switched on here.
  driftMenu.set_active(false);
  auto& totalBox = ui::image(canvas, "DriftTotal", {1130, 560, 260, 64}, kPanel).object();
  ui::label(totalBox, "DriftTotalCaption", {130, 50, 240, 20}, "DRIFT POINTS", 16, {0.7f, 0.72f, 0.8f, 1});
  drift.totalDriftScoreText = ui::label(totalBox, "TotalDriftScoreText", {130, 24, 240, 40}, "", 32, kWhite);
  auto& health = ui::group(canvas, "HealthBar", {1130, 505, 240, 18});
  auto& hs = health.add<eng::Slider>();
  hs.min_value = 0;
  // Read once, while the HUD is built: maxHealth must hold its value by then, since this line does
  // not pass on a later change.
  hs.max_value = drift.maxHealth;
  drift.healthSlider = hs;
  ui::image(health, "HealthBack", {120, 9, 240, 18}, {0, 0, 0, 0.5f});
  auto& fillImg = ui::image(health, "HealthFill", {120, 9, 240, 18}, kGreen, "bar");
  drift.healthSliderImage = fillImg;
  // The icon ends just left of the health bar: 990 + 17 = 1007, against the bar's start at 1130 -
  // 120 = 1010.
  drift.damageIcon =
      ui::image(canvas, "DamageIcon", {990, 505, 34, 34}, {1, 0.2f, 0.1f, 1}, "warning").object();
  drift.damageIcon->set_active(false);
  // A child of the canvas, not of the health group, so it needs its own hold on the corner. The
  // same centre and width as the health bar keep the two in line.
  auto& delay = ui::image(canvas, "DelayBar", {1130, 480, 240, 10}, {0.3f, 0.8f, 1, 1}, "bar");
  // Under the health bar, wherever the window's shape puts that.
  ui::hold(delay.object(), ui::kTopRight);
  drift.delaySliderImage = delay;
}

// The drift scoring's flash messages and its video and test-ad panels.
void drift_messages(eng::Object& canvas, DriftManager& drift) {
  // The amounts in these messages are fixed words. Nothing here reads what is paid, so a changed
  // reward needs its text changed too.
  drift.AirTimeUiMsg = flash_message(canvas, "AirTimeUiMsg", "AIR TIME!", {0.4f, 0.9f, 1, 1}, 430, 1.5f);
  drift.GoodJump = flash_message(canvas, "GoodJump", "GOOD JUMP!", kGold, 430, 1.5f);
  drift.GetCoinsMsgAir = flash_message(canvas, "GetCoinsMsgAir", "+30 DRIFT POINTS", kGreen, 430, 1.5f);
  drift.FreeCashUiMsg = flash_message(canvas, "FreeCashUiMsg", "CASHBACK +500", kGold, 380, 1.5f);
  drift.VideoCashBackUiMsg =
      flash_message(canvas, "VideoCashBackUiMsg", "VIDEO CASHBACK +800", kGold, 380, 1.5f);
  // The caption is added through the stored reference, so the field must be set before the label
  // is made. The test-ad panel below depends on the same order.
  drift.VideoUIPenal = panel(canvas, "VideoUIPenal", {640, 360, 500, 200});
  ui::label(*drift.VideoUIPenal, "VideoCaption", {250, 100, 460, 60}, "Watch a video for a cashback", 28);
  drift.TestAdPenal = panel(canvas, "TestAdPenal", {640, 360, 500, 200});
  ui::label(*drift.TestAdPenal, "TestAdCaption", {250, 100, 460, 60}, "Test ad", 36);
}

// On-screen controls and the pause button: hidden while panels are up.
void driving_controls(eng::Object& canvas, GameController& gc) {
  // The button lambdas copy this pointer and use it at press time, so the controller has to
  // outlive the HUD's buttons. The other builders do the same.
  GameController* g = &gc;
  // The pause button hangs directly under this group and the driving buttons under TouchControls.
  // Hiding the touch controls therefore leaves the pause button in place, while switching this
  // group off takes both away.
  auto& controls = ui::fill(canvas, "AllControls");
  gc.AllControls = controls;
  auto& pause = ui::button(
      controls, "PGame", {310, 672, 64, 56}, "II", [g] { g->PGame(); }, kGreyBtn, 30);
  // RESUME in the pause panel carries the same mark, so one key can both pause and resume.
  pause.pause_control = true;
  auto& touch = ui::fill(controls, "TouchControls");
  // A desktop window starts without them; a touch or a click brings them.
  auto& touchShown = controls.add<TouchVisibility>();
  touchShown.touchControls = touch;
  // Without launch options the flag keeps its default; a headless run does not count as a desktop
  // window.
  if (const auto* launch = canvas.scene().game().find_service<eng::LaunchOptions>())
    touchShown.desktop = !launch->headless;
  // The driving buttons are made with nullptr for a press action. What they do comes from the
  // DriveControl added here, which carries the input the button stands for.
  auto drive = [](eng::Button& b, eng::DriveInput input) {
    b.object().add<eng::DriveControl>().input = input;
  };
  // Left and right get a group of their own so that ControlModeView can switch them as one. Gas,
  // brake and drift lie outside it and are not affected by the steering mode.
  auto& steer = ui::fill(touch, "SteerButtons");
  drive(ui::button(steer, "SteerLeft", {90, 90, 120, 120}, "<", nullptr, {1, 1, 1, 0.25f}, 54),
        eng::DriveInput::Left);
  drive(ui::button(steer, "SteerRight", {240, 90, 120, 120}, ">", nullptr, {1, 1, 1, 0.25f}, 54),
        eng::DriveInput::Right);
  drive(ui::button(touch, "Throttle", {1190, 110, 120, 160}, "GAS", nullptr, {0.3f, 1, 0.4f, 0.3f}, 28),
        eng::DriveInput::Gas);
  drive(ui::button(touch, "Brake", {1040, 80, 120, 110}, "BRAKE", nullptr, {1, 0.3f, 0.3f, 0.3f}, 24),
        eng::DriveInput::Brake);
  drive(ui::button(touch, "Handbrake", {1040, 210, 120, 90}, "DRIFT", nullptr, {1, 0.8f, 0.2f, 0.3f}, 24),
        eng::DriveInput::Handbrake);
  // The steering wheel: held on its left or right half it turns full that way. Only the
  // picture turns; the halves stay where the player's thumbs are.
  auto& wheel = ui::group(touch, "WheelMode", {170, 130, 240, 240});
  auto& rim = ui::image(wheel, "SteeringWheel", {120, 120, 240, 240}, {1, 1, 1, 0.22f}, "wheel");
  // The rim spans the same 240 by 240 area as the two halves, so it must not take the presses
  // meant for them.
  rim.raycast_target = false;
  rim.object().add<WheelTurn>().controller = gc;
  // The halves cover x 0 to 120 and 120 to 240 of the group, so they meet at the rim's centre with
  // no gap and no overlap.
  drive(ui::button(wheel, "WheelLeft", {60, 120, 120, 240}, "", nullptr, {1, 1, 1, 0.05f}),
        eng::DriveInput::WheelLeft);
  drive(ui::button(wheel, "WheelRight", {180, 120, 120, 240}, "", nullptr, {1, 1, 1, 0.05f}),
        eng::DriveInput::WheelRight);
  auto& tilt = ui::label(touch, "TiltHint", {170, 90, 300, 40}, "Tilt to steer", 24, {1, 1, 1, 0.6f});
  // The view sits on an ancestor of the three objects it switches, not on one of them, so it never
  // switches off its own object.
  auto& view = controls.add<ControlModeView>();
  view.controller = gc;
  view.buttons = steer;
  view.wheel = wheel;
  view.tilt = tilt.object();
}

// Mission information panels: each offers its own start and leave buttons.
void mission_info_panels(eng::Object& canvas, GameController& gc) {
  GameController* g = &gc;
  struct Info {
    const char* name;
    const char* title;
    const char* text;
    eng::Color color;
    // Points at the controller's own reference, which the loop below fills. A new kind of mission
    // needs a row here and a field to point at.
    eng::Ref<eng::Object>* field;
  } infos[] = {
      {"LevelInfoFire",
       "FIRE MISSION",
       "Race through the burning arches before the clock runs out.",
       {1, 0.4f, 0.15f, 1},
       &gc.LevelInfoFire},
      {"LevelInfoPower",
       "POWER MISSION",
       "Collect every power box in order. The next one always shows.",
       {0.3f, 0.8f, 1, 1},
       &gc.LevelInfoPower},
      {"LevelInfoSphere",
       "SPHERE MISSION",
       "Fly through the floating spheres, one after another.",
       {0.7f, 0.4f, 1, 1},
       &gc.LevelInfoSphere},
  };
  for (const Info& info : infos) {
    auto& p = panel(canvas, info.name, {640, 330, 620, 330});
    *info.field = p;
    ui::label(p, "Title", {310, 280, 560, 60}, info.title, 46, info.color);
    ui::label(p, "Brief", {310, 190, 560, 90}, info.text, 24, {0.88f, 0.9f, 0.95f, 1}).set_wrap(true);
    // All three panels call the same operation without an argument, so the controller itself has
    // to know which mission is on offer. The names of this button and the next matter later:
    // button_sounds skips both, and LeaveMissionClick is one of the back controls.
    ui::button(
        p, "StartMissionClick", {200, 70, 220, 70}, "START", [g] { g->StartMissionClick(); }, kGreenBtn, 32);
    ui::button(
        p, "LeaveMissionClick", {440, 70, 180, 70}, "LATER", [g] { g->LeaveMissionClick(); }, kGreyBtn, 28);
  }
  // Shown by no operation of the game once a zone is left: a hint beside the panels that a
  // zone is under the car, hidden when the car drives out.
  auto& zoneHint =
      ui::label(canvas, "StartMissionBtn", {640, 140, 500, 40}, "Mission zone", 24, {1, 1, 1, 0.8f});
  // Despite the field's name this is a plain label with no press action; missions are started from
  // the panels above.
  gc.StartMissionBtn = zoneHint.object();
  zoneHint.object().set_active(false);
}

// Loading and the countdown.
void loading_and_countdown(eng::Object& canvas, GameController& gc) {
  auto& loading = panel(canvas, "MissionActiveLoading", {640, 360, 1280, 720});
  gc.MissionActiveLoading = loading;
  ui::label(loading, "LoadingText", {640, 360, 800, 80}, "Preparing mission...", 44);
  // The four labels lie on top of each other in one box, so they are readable only one at a time.
  // Each starts switched off and has its own Pulse.
  auto counter = [&](const char* name, const char* text, eng::Color color) -> eng::Object& {
    auto& t = ui::label(canvas, name, {640, 380, 600, 260}, text, 220, color);
    t.object().add<eng::Animator>().default_state = "Pulse";
    t.object().set_active(false);
    return t.object();
  };
  // The number in the name is not the digit shown: Counter1 reads 3 and Counter3 reads 1, so the
  // names follow the order of the countdown.
  gc.Counter1 = counter("Counter1", "3", kWhite);
  gc.Counter2 = counter("Counter2", "2", kWhite);
  gc.Counter3 = counter("Counter3", "1", kWhite);
  gc.CounterGo = counter("CounterGo", "GO!", kGreen);
}

// The outcome notices shown over play.
void outcome_notices(eng::Object& canvas, GameController& gc) {
  auto& done = ui::label(canvas, "CompleteNotice", {640, 400, 1000, 120}, "MISSION COMPLETE", 86, kGold);
  // Only the gradient's end colour is set; its start keeps the component's default.
  done.object().add<GradientText>().EndColor = {255, 140, 0, 255};
  gc.CompleteNotice = done.object();
  done.object().set_active(false);
  auto& failed = ui::label(canvas, "FailNotice", {640, 400, 1000, 120}, "TIME UP", 96, kRed);
  // Uses the same box as the completion notice, so the two would cover each other if both were on.
  gc.FailNotice = failed.object();
  failed.object().set_active(false);
}

// The level-complete panel: stars, the reward rows that count up, and where to go next.
void complete_panel(eng::Object& canvas, GameController& gc) {
  GameController* g = &gc;
  auto& complete = panel(canvas, "CompletePanel", {640, 360, 720, 560});
  gc.CompletePanel = complete;
  ui::label(complete, "Heading", {360, 510, 600, 60}, "LEVEL COMPLETE", 48, kGold);
  auto& stars = ui::group(complete, "Stars", {360, 440, 300, 70});
  auto& sfx = stars.add<starFxController>();
  sfx.ea = 3;
  sfx.delay = 0.35f;
  // Centres fall at x 50, 150 and 250 in the 300-wide group, which leaves 36 units between the
  // 64-wide stars. They are pushed from left to right, so that is their order in starFX.
  for (int i = 0; i < 3; ++i) {
    auto& s = ui::image(stars, "Star" + std::to_string(i), {50.f + 100.f * static_cast<float>(i), 35, 64, 64},
                        kGold, "star");
    sfx.starFX.push_back(s.object());
  }
  gc.TimeLeftText = reward_row(complete, "Time bonus", "TimeLeftText", 360);
  gc.MissionRewardText = reward_row(complete, "Mission reward", "MissionRewardText", 310);
  // The field's name and the caption differ: what the player reads as drift points is whatever
  // gets written to CheckpointRewardText.
  gc.CheckpointRewardText = reward_row(complete, "Drift points", "CheckpointRewardText", 260);
  // Set 60 below the row above instead of the usual 50, so the sum stands apart from its parts.
  gc.TotalText = reward_row(complete, "Total", "TotalText", 200);
  // Has to follow the four assignments above: the loop dereferences each pointer without a check,
  // and an unset reference would give it nothing to point at.
  for (eng::Text* t :
       {gc.TimeLeftText.get(), gc.MissionRewardText.get(), gc.CheckpointRewardText.get(), gc.TotalText.get()})
    t->object().add<TextCount>();
  ui::button(
      complete, "NextLevelClick", {360, 110, 300, 72}, "NEXT LEVEL", [g] { g->NextLevelClick(); }, kGreenBtn,
      32);
  // The three lower buttons span x 30 to 230, 260 to 460 and 490 to 690, which leaves 30 units
  // between them and at both edges of the 720-wide panel.
  ui::button(
      complete, "LeaveLevelBtn", {130, 40, 200, 56}, "FREE ROAM", [g] { g->LeaveLevelBtn(); }, kBlueBtn, 24);
  ui::button(
      complete, "Replay", {360, 40, 200, 56}, "REPLAY", [g] { g->Replay(); }, kGreyBtn, 24);
  ui::button(
      complete, "Home", {590, 40, 200, 56}, "MENU", [g] { g->Home(); }, kGreyBtn, 24);
}

// The mission-failed panel.
void failed_panel(eng::Object& canvas, GameController& gc) {
  GameController* g = &gc;
  auto& failedPanel = panel(canvas, "FailedPanel", {640, 360, 620, 360});
  gc.FailedPanel = failedPanel;
  ui::label(failedPanel, "Heading", {310, 300, 560, 60}, "MISSION FAILED", 48, kRed);
  ui::label(failedPanel, "Hint", {310, 230, 560, 50}, "Drift less, drive the line.", 26,
            {0.85f, 0.88f, 0.95f, 1});
  // The same Replay operation that reads REPLAY on the completion panel and RESTART in the pause
  // panel.
  ui::button(
      failedPanel, "Replay", {310, 140, 280, 72}, "TRY AGAIN", [g] { g->Replay(); }, kGreenBtn, 30);
  ui::button(
      failedPanel, "LeaveLevelBtn", {160, 50, 240, 56}, "FREE ROAM", [g] { g->LeaveLevelBtn(); }, kBlueBtn,
      24);
  ui::button(
      failedPanel, "Home", {460, 50, 240, 56}, "MENU", [g] { g->Home(); }, kGreyBtn, 24);
}

// Pause with the control-mode choice.
void pause_panel(eng::Object& canvas, GameController& gc) {
  GameController* g = &gc;
  auto& pausePanel = panel(canvas, "uiPause", {640, 360, 640, 520});
  gc.uiPause = pausePanel;
  ui::label(pausePanel, "Heading", {320, 470, 560, 60}, "PAUSED", 52, kWhite);
  auto& modeCaption =
      ui::label(pausePanel, "ControlsCaption", {320, 400, 560, 40}, "Controls", 26, {0.75f, 0.78f, 0.85f, 1});
  // Fed by the loop below; its three lists share one index, the input mode, so they must be filled
  // in the same order.
  auto& choice = pausePanel.add<ControlModeChoice>();
  choice.controller = gc;
  choice.caption = modeCaption;
  // The order is the mode's number: the index goes to SetController on a press, and
  // ControlModeChoice compares it with the vehicle's input mode. Reordering the words alone would
  // put them on the wrong modes.
  const char* modes[3] = {"BUTTONS", "WHEEL", "TILT"};
  for (int c = 0; c < 3; ++c) {
    // c is captured by value, so each button keeps its own number after the loop moves on. The
    // buttons lie at x 120, 320 and 520, 180 wide with 20 between them.
    auto& b = ui::button(
        pausePanel, "SetController" + std::to_string(c),
        {120.f + 200.f * static_cast<float>(c), 340, 180, 60}, modes[c], [g, c] { g->SetController(c); },
        kBlueBtn, 24);
    // This is the button's own background, whose colour the choice swaps between active and
    // inactive; the caption's colour is swapped with it to stay readable.
    choice.choices.emplace_back(b.object().get<eng::Image>());
    if (eng::Object* text = b.object().transform().find_child("Caption"))
      choice.choiceCaptions.emplace_back(text->get<eng::Text>());
    // Used for the line above the buttons: mode 1 gives "Controls: WHEEL".
    choice.names.emplace_back(modes[c]);
  }
  // The pause key (and the pad's Start) resumes as it paused.
  ui::button(
      pausePanel, "RGame", {320, 230, 320, 76}, "RESUME", [g] { g->RGame(); }, kGreenBtn, 34)
      .pause_control = true;
  ui::button(
      pausePanel, "Replay", {200, 110, 220, 60}, "RESTART", [g] { g->Replay(); }, kGreyBtn, 26);
  ui::button(
      pausePanel, "Home", {440, 110, 220, 60}, "MENU", [g] { g->Home(); }, kGreyBtn, 26);
  auto& hints = ui::label(pausePanel, "ControlHints", {320, 42, 600, 28}, "", 18, {0.75f, 0.78f, 0.85f, 1});
  hints.object().set_tag(std::string(eng::kUnrecordedTag));  // words only: no part of play
  add_control_prompt(hints,
                     "{reset} RESET CAR     {look_back} LOOK BACK     {big_map} MAP     {pause} RESUME");
  // The options screen over the pause panel; the game stays paused under it.
  eng::Ref<OptionsPanel> options = build_options_panel(canvas.scene());
  // The reference is copied into the handler because the local one ends with this function. It is
  // tested at each press, so an empty one makes the button do nothing.
  ui::button(
      pausePanel, "OptionsBtn", {540, 470, 150, 48}, "OPTIONS",
      [options] {
        if (options) options->open();
      },
      kBlueBtn, 22);
}

// The review prompt. It is modal: a dimmed backdrop over the whole screen takes every press
// and hides every button beneath from the keys, so the completion panel under it (NEXT
// LEVEL, FREE ROAM) cannot be pressed past it; CLOSE brings that panel back.
void review_panel(eng::Object& canvas, GameController& gc) {
  GameController* g = &gc;
  auto& backdrop = ui::image(canvas, "UiAppReviewObject", {640, 360, 1280, 720}, {0, 0, 0, 0.45f}, "");
  auto& review = backdrop.object();
  review.set_active(false);
  // The controller is given the backdrop, not the card, so one switch brings or removes both.
  gc.UiAppReviewObject = review;
  review.add<appreview>();
  // Built as shown, unlike the other panels: the backdrop is what gets switched, and a hidden card
  // would leave a dimmed screen with no CLOSE button.
  auto& card = panel(review, "ReviewCard", {640, 360, 560, 300}, true);
  ui::label(card, "Heading", {280, 230, 500, 60}, "Enjoying Drift Missions?", 34, kGold);
  ui::label(card, "Text", {280, 160, 500, 60}, "A rating helps a lot.", 26);
  ui::button(
      card, "AppReviewPanelClose", {280, 60, 220, 60}, "CLOSE", [g] { g->AppReviewPanelClose(); }, kGreyBtn,
      26);
}

// The coin offer: a five-second countdown, then 800 coins and an ad break. A card in the
// free column left of the pause panel and above the steering controls: it can be open
// while paused, and must leave RESUME and the control choice uncovered.
void coin_offer(eng::Object& canvas, GameController& gc) {
  GameController* g = &gc;
  // The card spans x 10 to 310 and y 265 to 595. The pause panel begins at 640 - 320 = 320 and the
  // steering wheel ends at 130 + 120 = 250, so widening or lowering the card soon covers one of
  // them.
  auto& offer = panel(canvas, "RewardedADForCoinsPanel", {160, 430, 300, 330});
  gc.RewardedADForCoinsPanel = offer;
  auto& rvc = offer.add<RewardedVideoCounter>();
  rvc.GC = gc;
  rvc.RewardedPanelObj = offer;
  ui::label(offer, "Heading", {150, 285, 280, 56}, "800 COINS!", 40, kGold);
  ui::label(offer, "Text", {150, 232, 280, 36}, "Yours after a short ad in", 20);
  // The countdown and the reward counter are separate components on the same panel: the first gets
  // the label to write and a reference to the second, which in turn knows the controller and the
  // panel.
  auto& countdown = offer.add<OfferCountdown>();
  countdown.CountText = ui::label(offer, "Countdown", {150, 160, 160, 90}, "5", 72, kWhite);
  countdown.Counter = rvc;
  ui::button(
      offer, "CloseRewardAdDummy", {150, 55, 200, 54}, "NO THANKS", [g] { g->CloseRewardAdDummy(); },
      kGreyBtn, 22);
}

// What covers the screen during an in-mission ad break.
void ad_break_panels(eng::Object& canvas, GameController& gc) {
  auto& adLoading = panel(canvas, "LoadingForAd", {640, 360, 1280, 720});
  gc.LoadingForAd = adLoading;
  ui::label(adLoading, "Text", {640, 360, 800, 80}, "Ad break...", 44);
  // A bare box without text or button, so only code can take it away again.
  gc.DummyADPanel = panel(canvas, "DummyADPanel", {640, 360, 400, 200});
}

// Pickup and checkpoint effects; each hides itself when it has played.
void pickup_effects(eng::Object& canvas, GameController& gc) {
  gc.CoinsFade = screen_flash(canvas, "CoinsFade", {1, 0.85f, 0.3f, 0.35f});
  // The order fire, power, sphere is the index into CheckFades, so colours and names must keep it.
  // The colours repeat those of the mission panels, at a lower opacity.
  const eng::Color fades[3] = {{1, 0.4f, 0.1f, 0.35f}, {0.3f, 0.8f, 1, 0.35f}, {0.7f, 0.4f, 1, 0.35f}};
  const char* fadeNames[3] = {"CheckFadeFire", "CheckFadePower", "CheckFadeSphere"};
  for (int i = 0; i < 3; ++i) gc.CheckFades.push_back(screen_flash(canvas, fadeNames[i], fades[i]));
  auto& particles = ui::group(canvas, "CoinsParicles", {640, 300, 300, 200});
  // Six coins in a zigzag: x runs from 30 to 270 in steps of 48, and y alternates between 100 and
  // 130.
  for (int i = 0; i < 6; ++i)
    ui::image(particles, "Coin" + std::to_string(i),
              {30.f + 48.f * static_cast<float>(i), 100.f + 30.f * static_cast<float>(i % 2), 28, 28}, kGold,
              "coin");
  // The timer is on the group, so all six coins disappear together after a second.
  particles.add<EnableFalseAfterDelay>().delay = 1.0f;
  particles.add<eng::Animator>().default_state = "Spin";
  particles.set_active(false);
  gc.CoinsParicles = particles;
  auto& coinAnim = ui::label(canvas, "GetCoinsAnimObj", {250, 640, 200, 40}, "+50", 34, kGold);
  auto& coinAnimator = coinAnim.object().add<eng::Animator>();
  coinAnimator.default_state = "Rise";
  auto& end = coinAnim.object().add<GetCoinsAnimEnd>();
  // As with the screen flashes, the lambda refers to the component itself, so it stays valid after
  // this function returns.
  coinAnimator.add_event("Rise", 0.8f, [&end] { end.EndAnim(); });
  coinAnim.object().set_active(false);
  gc.GetCoinsAnimObj = coinAnim.object();
}

// Sounds looked up by name.
void sounds(eng::Scene& scene) {
  // The object's name is the key it is looked up by, so it must stay as it is even if the clip
  // changes.
  auto sound = [&](const char* name, const char* clip) {
    auto& o = scene.create(name);
    auto& source = o.add<eng::AudioSource>();
    source.clip = clip;
    // Compared as text through string_view, because comparing two char pointers would compare
    // addresses. Both click sources go to the Ui bus; the checkpoint sound keeps the default one.
    if (std::string_view(clip) == "click") source.bus = eng::AudioBus::Ui;
  };
  sound("Btn_Click", "click");
  sound("GetCheckpointSound", "checkpoint");
  sound("Button_Sound", "click");
}

// Press sounds on the buttons whose operation plays no click of its own; the driving
// controls stay silent.
void button_sounds(eng::Scene& scene) {
  // Covers the whole scene, not just the HUD's canvas. Many panels are already switched off here,
  // so the search has to take in inactive objects too.
  for (eng::Button* b : scene.find_all<eng::Button>(true)) {
    const std::string& n = b->object().name();
    // Adding the component to these would sound two clicks for one press. They are matched by
    // exact name, so a renamed button drops out of the exception.
    if (n == "StartMissionClick" || n == "LeaveMissionClick" || n == "NextLevelClick") continue;
    if (b->object().transform().parent() && b->object().transform().parent()->name() == "TouchControls")
      continue;
    b->object().add<Button_Sound>();
  }
}

}  // namespace

// Call it once the controller and the drift manager exist, since their fields are filled and
// maxHealth is read here. The review panel is built after the completion panel it has to cover.
void build_gameplay_hud(eng::Scene& scene, GameController& gc, DriftManager& drift) {
  auto& canvas = ui::canvas(scene, "HUD");
  coin_and_ad_badges(canvas, gc);
  mission_status(canvas, gc);
  drift_panel(canvas, drift);
  drift_messages(canvas, drift);
  driving_controls(canvas, gc);
  mission_info_panels(canvas, gc);
  loading_and_countdown(canvas, gc);
  outcome_notices(canvas, gc);
  complete_panel(canvas, gc);
  failed_panel(canvas, gc);
  pause_panel(canvas, gc);
  review_panel(canvas, gc);
  coin_offer(canvas, gc);
  ad_break_panels(canvas, gc);
  pickup_effects(canvas, gc);
  sounds(scene);
  // Must come after every builder: a button created later would get no press sound.
  button_sounds(scene);
  // Escape: pauses play, resumes from the pause panel, declines a zone's mission and closes
  // the review panel and the coin offer.
  ui::mark_back_controls(
      scene, {"PGame", "RGame", "LeaveMissionClick", "AppReviewPanelClose", "CloseRewardAdDummy"});
}

}  // namespace content
