// The boot scene (build index 0): the splash with the game's title, the splash controller
// that hands over to the menu after five seconds, and the ad manager that lives on from here.
#include "ads/AdsScript.h"
#include "content/data/data_file.h"
#include "content/scenes/scenes.h"
#include "content/ui_kit/ui_kit.h"
#include "effects/GradientText.h"
#include "effects/TW_Regular.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "menu/Preloading_Screen.h"

namespace content {

namespace {

struct AdsConfig {
  bool test_mode = true;
  std::string app_id, banner_id, banner_id_2, interstitial_id, rewarded_id, secondary_game_id;
};

AdsConfig load_ads_config() {
  const DataFile file = DataFile::load(data_dir() / "ads.toml");
  const Table t = file.root();
  AdsConfig c;
  c.test_mode = t.boolean_or("test_mode", true);
  c.app_id = t.string_or("app_id", "");
  c.banner_id = t.string_or("banner_id", "");
  c.banner_id_2 = t.string_or("banner_id_2", "");
  c.interstitial_id = t.string_or("interstitial_id", "");
  c.rewarded_id = t.string_or("rewarded_id", "");
  c.secondary_game_id = t.string_or("secondary_game_id", "");
  t.finish();
  return c;
}

}  // namespace

void validate_ads_data() { load_ads_config(); }

std::string rewarded_ad_unit() { return load_ads_config().rewarded_id; }

AdsScript& add_ad_manager(eng::Scene& scene) {
  const AdsConfig ads = load_ads_config();
  auto& adsObject = scene.create("AdsManager");
  auto& adsScript = adsObject.add<AdsScript>();
  adsScript.TestAD = ads.test_mode;
  adsScript.app_ID = ads.app_id;
  adsScript.BannerAD_ID = ads.banner_id;
  adsScript.BannerAD_ID2 = ads.banner_id_2;
  adsScript.Interstitial_ID = ads.interstitial_id;
  adsScript.RewardedAds_ID = ads.rewarded_id;
  adsScript.Vantor_AD_ID = ads.secondary_game_id;
  return adsScript;
}

void build_boot_scene(eng::Scene& scene) {
  add_ad_manager(scene);
  scene.create("SplashController").add<Preloading_Screen>();

  auto& canvas = ui::canvas(scene, "SplashCanvas");
  ui::image(canvas, "Background", {640, 360, 1280, 720}, {0.05f, 0.06f, 0.10f, 1}, "");
  ui::image(canvas, "Stripe", {640, 360, 1280, 180}, {0.10f, 0.12f, 0.20f, 1}, "");
  auto& title = ui::label(canvas, "Title", {640, 400, 1100, 140}, "DRIFT MISSIONS", 104, {1, 0.62f, 0.1f, 1});
  // Sunset gold at the top of the letters to a hot orange at their feet.
  auto& gradient = title.object().add<GradientText>();
  gradient.StartColor = {255, 224, 96, 255};
  gradient.EndColor = {255, 92, 16, 255};

  auto& tagline = ui::label(canvas, "Tagline", {640, 300, 1100, 60}, "Slide it. Jump it. Beat the clock.", 34,
                            {0.85f, 0.9f, 1, 1});
  auto& typewriter = tagline.object().add<TW_Regular>();
  // The label's parent is the whole splash: it must stay up after the line is typed.
  typewriter.MainMenu = true;
  // Two typing steps a letter: the line is out in under three seconds of the five-second
  // splash.
  typewriter.timeOut = 2;
  typewriter.pointer = 2;
  auto& typing = tagline.object().add<eng::AudioSource>();
  typing.clip = "typing";
  typing.bus = eng::AudioBus::Ui;

  auto& loading = ui::label(canvas, "Loading", {640, 90, 600, 40}, "Loading...", 24, {0.6f, 0.65f, 0.75f, 1});
  loading.object().add<eng::Animator>().default_state = "Fade";
}

}  // namespace content
