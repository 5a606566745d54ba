// "Menu_scene" (build index 1): the main panel, the garage with its lit showroom of the
// fifteen vehicles, the purchase and low-coins panels with the rewarded video, the mode and
// level panels and the loading panel, all wired to one Menu_Manager. Built from
// data/menu.toml (links, showroom, modes, offer text), data/vehicles.toml (the vehicles and
// their prices) and data/ads.toml (the rewarded unit).
//
// Buttons are named after the operation their click runs, so scripts and tests press them
// by name. Link buttons are "OpenUrlBtn" plus the link's name from data/menu.toml. A few
// buttons run scene steps that are no operation of the menu controller: "FreeCoinsBtn"
// (opens the low-coins panel), "GetCoinsBtn" and "ClosePurchaseBtn" (the purchase panel),
// "BackToGarage" (mode panel back to the garage), "CloseTrailerPanel", "CloseSpecialOffer".
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "ads/AdmobRewardBasedVideo.h"
#include "ads/AdsScript.h"
#include "content/data/data_file.h"
#include "content/data/models.h"
#include "content/features/options_panel.h"
#include "content/features/replay_menu.h"
#include "content/features/scene_fx.h"
#include "content/features/text_scale.h"
#include "content/scenes/menu_parts.h"
#include "content/scenes/scenes.h"
#include "content/scenes/vehicles.h"
#include "content/ui_kit/ui_kit.h"
#include "effects/GradientText.h"
#include "effects/RotateMe.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/fmath.h"
#include "engine/core/game.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/store/store.h"
#include "menu/Menu_Manager.h"
#include "stored_keys/StoredKeys.h"

namespace content {

// From the boot scene: the ad manager as configured by data/ads.toml, and its rewarded unit.
AdsScript& add_ad_manager(eng::Scene& scene);
std::string rewarded_ad_unit();

namespace {

using eng::kWhite;
using ui::Box;
using ui::kBlueBtn;
using ui::kGold;
using ui::kGreenBtn;
using ui::kGreyBtn;
using ui::kPanel;
using ui::kRedBtn;

// Level buttons per mode: the gameplay map has nine levels of each mission type.
constexpr int kLevelCount = 9;
constexpr int kModeCount = 4;

const eng::Color kCard{0.11f, 0.13f, 0.19f, 1};
const eng::Color kDim{0, 0, 0, 0.6f};
const eng::Color kGoldBtn{0.95f, 0.66f, 0.1f, 1};

struct LinkDef {
  std::string name, caption, url;
};

struct MenuData {
  std::vector<LinkDef> links;
  float turnPerFrame = 0.3f;
  eng::Vec3 camera{0, 2.6f, -7.6f};
  eng::Vec3 lookAt{0, 0.9f, 0};
  std::vector<ModeDef> modes;
  std::string rewardHeading;
};

bool is_plain_name(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

MenuData load_menu_data() {
  const DataFile file = DataFile::load(data_dir() / "menu.toml");
  const Table root = file.root();
  MenuData d;
  for (const Table& t : root.tables("link", 1)) {
    LinkDef link{t.string("name"), t.string("caption"), t.string("url")};
    if (!is_plain_name(link.name)) t.fail("name", "must be letters and digits only (it names the button)");
    for (const LinkDef& other : d.links)
      if (other.name == link.name) t.fail("name", "'" + link.name + "' is used by another link");
    if (link.url.rfind("https://", 0) != 0 && link.url.rfind("http://", 0) != 0)
      t.fail("url", "must start with http:// or https://");
    t.finish();
    d.links.push_back(std::move(link));
  }
  if (d.links.size() > 4) root.fail("link", "at most 4 link buttons fit the main panel");

  const Table showroom = root.table("showroom");
  d.turnPerFrame = static_cast<float>(showroom.number_in("turn_per_frame", -5, 5));
  d.camera = showroom.vec3("camera");
  d.lookAt = showroom.vec3("look_at");
  if (glm::length(d.camera - d.lookAt) < 0.5f)
    showroom.fail("look_at", "must be at least 0.5 m from the camera");
  showroom.finish();

  const auto modes = root.tables("mode", kModeCount);
  if (modes.size() != kModeCount)
    root.fail("mode", "needs exactly " + std::to_string(kModeCount) + " modes, found " +
                          std::to_string(modes.size()));
  for (const Table& t : modes) {
    ModeDef m{t.string("name"), t.string("text"), t.color("color")};
    if (m.name.empty()) t.fail("name", "must not be empty");
    t.finish();
    d.modes.push_back(std::move(m));
  }

  const Table reward = root.table("reward");
  d.rewardHeading = reward.string("heading");
  if (d.rewardHeading.empty()) reward.fail("heading", "must not be empty");
  reward.finish();
  root.finish();
  return d;
}

eng::Material look(const std::string& name, eng::Color color, eng::Color emissive = eng::kBlack) {
  return eng::Material{.name = name, .color = color, .emissive = emissive};
}

eng::Object& shape(eng::Object& parent, const std::string& name, eng::MeshShape s, eng::Vec3 size,
                   eng::Vec3 at, const eng::Material& m) {
  auto& o = parent.scene().create(name, &parent);
  o.transform().set_local_position(at);
  auto& r = o.add<eng::MeshRenderer>();
  r.shape = s;
  r.size = size;
  r.materials = {m};
  return o;
}

// A modal: a dimmed full-screen backdrop (it also catches stray presses) with a card.
eng::Object& modal(eng::Object& canvas, const std::string& name, eng::Object*& card, Box cardBox) {
  auto& backdrop = ui::image(canvas, name, {640, 360, 1280, 720}, kDim, "").object();
  card = &ui::image(backdrop, "Card", cardBox, kPanel).object();
  backdrop.set_active(false);
  return backdrop;
}

eng::Text& coin_badge(eng::Object& parent, const std::string& name, Box box) {
  auto& badge = ui::image(parent, name + "Badge", box, kPanel).object();
  ui::image(badge, "CoinIcon", {30, box.h / 2, 36, 36}, kWhite, "coin");
  return ui::label(badge, name, {box.w / 2 + 18, box.h / 2, box.w - 70, box.h - 8}, "0", 30, kGold,
                   eng::TextAlign::MiddleLeft);
}

eng::Object& showroom_floor(eng::Scene& scene, const MenuData& data) {
  auto& sun = scene.create("ShowroomLight").add<eng::SceneLight>();
  sun.direction = {0.35f, -1, 0.45f};
  sun.color = {1, 0.96f, 0.9f, 1};
  sun.ambient = {0.34f, 0.36f, 0.44f, 1};
  sun.sky = {0.05f, 0.06f, 0.1f, 1};
  sun.fog_color = {0.05f, 0.06f, 0.1f, 1};
  sun.fog_start = 18;
  sun.fog_end = 45;
  // The showroom's studio: a dark backdrop, a warm key light from above and a cool rim
  // light from behind the car's other side, so its body reads against the dark.
  sun.studio = true;
  sun.sky = {0.1f, 0.11f, 0.16f, 1};
  sun.fill_direction = {-0.6f, -0.35f, -0.7f};
  sun.fill_color = {0.45f, 0.55f, 0.75f, 1};

  auto& room = scene.create("Showroom");
  shape(room, "Floor", eng::MeshShape::Cylinder, {44, 0.1f, 44}, {0, -0.05f, 0},
        look("floor", {0.13f, 0.14f, 0.17f, 1}));
  shape(room, "Backdrop", eng::MeshShape::Box, {30, 9, 0.4f}, {0, 4.5f, 9},
        look("backdrop", {0.09f, 0.1f, 0.14f, 1}));
  shape(room, "NeonStrip", eng::MeshShape::Box, {30, 0.12f, 0.1f}, {0, 4.2f, 8.75f},
        look("neon", {1, 0.55f, 0.15f, 1}, {1, 0.45f, 0.1f, 1}));
  // Light columns at the sides, clear of the vehicle and of the panels' titles.
  const float columns[4] = {-9.5f, -6.5f, 6.5f, 9.5f};
  for (int i = 0; i < 4; ++i) {
    const float x = columns[i];
    shape(room, "LightColumn" + std::to_string(i), eng::MeshShape::Cylinder, {0.35f, 6, 0.35f}, {x, 3, 8.5f},
          look("column", {0.9f, 0.92f, 1, 1}, {0.75f, 0.8f, 0.95f, 1}));
  }
  shape(room, "PlatformRim", eng::MeshShape::Cylinder, {6.3f, 0.14f, 6.3f}, {0, 0.07f, 0},
        look("rim", {0.9f, 0.5f, 0.15f, 1}, {0.55f, 0.25f, 0.05f, 1}));

  auto& platform = shape(room, "Platform", eng::MeshShape::Cylinder, {6, 0.3f, 6}, {0, 0.15f, 0},
                         look("platform", {0.22f, 0.23f, 0.27f, 1}));
  platform.add<RotateMe>().ySpeed = data.turnPerFrame;
  // The turntable model, when the game draws models, in place of the plain disc and rim.
  if (const eng::Model* table = find_model(scene.game(), "turntable")) {
    platform.get<eng::MeshRenderer>()->set_enabled(false);
    if (auto* rim = scene.find("PlatformRim")) rim->get<eng::MeshRenderer>()->set_enabled(false);
    place_model(platform, *table).transform().set_local_position({0, -0.15f, 0});
  }

  auto& camera = scene.create("ShowroomCamera");
  camera.transform().set_position(data.camera);
  camera.transform().look_at(data.lookAt);
  camera.add<eng::Camera>().far_clip = 120;
  return platform;
}

// The lit showroom: the fifteen vehicles on the turning platform, the spot they are shown
// at and the sparks circling the platform.
void build_showroom(eng::Scene& scene, Menu_Manager& menu, const std::vector<VehicleData>& fleet,
                    const MenuData& data) {
  eng::Object& platform = showroom_floor(scene, data);
  menu.CarObj = platform;
  // On the turning axis, at the platform's top: its world position never moves.
  auto& spot = scene.create("TransformPos", &platform);
  spot.transform().set_local_position({0, 0.15f, 0});
  menu.TransformPos = spot;

  // The table's top: the turntable model's own, else the plain disc's (6 m across).
  float tableRadius = 3;
  if (const eng::Model* table = find_model(scene.game(), "turntable"))
    tableRadius =
        0.5f * std::min(table->bounds_max.x - table->bounds_min.x, table->bounds_max.z - table->bounds_min.z);
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    const VehicleData& data = fleet[i];
    auto& car = scene.create("Car" + std::to_string(i), &platform);
    car.transform().set_local_position({0, 0.15f, 0});
    // The car's root sits on the platform; its look is lifted so every body's wheels touch
    // the top whatever their size, and the controller can move roots to one shared spot.
    auto& body = scene.create("Look", &car);
    const eng::VehicleDef& h = data.handling;
    const float lift = h.wheel_radius - h.wheel_y + h.suspension_rest * 0.5f;
    body.transform().set_local_position({0, lift, 0});
    build_vehicle_look(body, data);
    // Fitted to the table (the big truck's stacks reached into the name plate and its nose
    // past the rim); the plain look is about its chassis box with a cabin as high again.
    eng::Vec3 lo = -h.half_extents, hi = h.half_extents * eng::Vec3(1, 2, 1);
    if (const eng::Model* model = data.model.empty() ? nullptr : find_model(scene.game(), data.model)) {
      lo = model->bounds_min;
      hi = model->bounds_max;
    }
    car.transform().set_local_scale(eng::Vec3(showroom_scale(lo, hi, lift, 0.95f * tableRadius)));
    car.transform().set_local_euler({0, 200, 0});
    car.set_active(false);
    menu.AllCars.push_back(car);
    menu.CarPrice.push_back(data.price);
  }

  auto& sparks = scene.create("SparkBrustParticle");
  sparks.add<RotateMe>().ySpeed = -0.6f;
  for (int i = 0; i < 10; ++i) {
    const float a = glm::radians(36.f * static_cast<float>(i));
    shape(sparks, "Spark" + std::to_string(i), eng::MeshShape::Sphere, {0.12f, 0.12f, 0.12f},
          {3.4f * dm::cos(a), 0.35f + 0.25f * static_cast<float>(i % 3), 3.4f * dm::sin(a)},
          look("spark", {1, 0.8f, 0.3f, 1}, {1, 0.7f, 0.2f, 1}));
  }
  menu.SparkBrustParticle = sparks;
}

void open_low_coins(Menu_Manager* m) {
  if (m->LowCoinsPenal) m->LowCoinsPenal->set_active(true);
  m->ClickSound();
}

void build_main_panel(eng::Object& canvas, Menu_Manager& menu, const MenuData& data) {
  Menu_Manager* m = &menu;
  auto& panel = ui::fill(canvas, "UiMenuPenal");
  menu.UiMenuPenal = panel;

  menu.AllCoinsText.push_back(coin_badge(panel, "MainCoinsText", {150, 672, 240, 60}));
  auto& title = ui::label(panel, "Title", {640, 610, 960, 110}, "DRIFT MISSIONS", 88, kGold);
  auto& gradient = title.object().add<GradientText>();
  gradient.StartColor = {255, 224, 96, 255};
  gradient.EndColor = {255, 92, 16, 255};
  ui::label(panel, "Subtitle", {640, 545, 900, 40}, "Pick a car. Find a mission. Beat the clock.", 26, kSoft);

  ui::button(
      panel, "PlayBtn", {640, 100, 320, 96}, "PLAY", [m] { m->PlayBtn(); }, kGreenBtn, 48)
      .first_focus = true;  // the keys start where a new player looks first

  auto& sound = ui::button(
      panel, "SoundSetting", {70, 70, 88, 88}, "", [m] { m->SoundSetting(); }, kGreyBtn);
  menu.SoundImgBtn = ui::image(sound.object(), "SoundIcon", {44, 44, 60, 60}, kWhite, "sound_on");
  menu.OnSound = "sound_on";
  menu.OffSound = "sound_off";
  ui::button(
      panel, "QuitGame", {1210, 70, 100, 72}, "QUIT", [m] { m->QuitGame(); }, kRedBtn, 26);
  // Beside the sound switch: the options screen (its own canvas, above this one).
  eng::Ref<OptionsPanel> options = build_options_panel(canvas.scene());
  ui::button(
      panel, "OptionsBtn", {210, 70, 160, 72}, "OPTIONS",
      [options] {
        if (options) options->open();
      },
      kGreyBtn, 26);

  for (std::size_t i = 0; i < data.links.size(); ++i) {
    const LinkDef& link = data.links[i];
    const std::string url = link.url;
    auto& linkBtn = ui::button(
                        panel, "OpenUrlBtn" + link.name, {150, 330 - 70.f * static_cast<float>(i), 230, 56},
                        link.caption, [m, url] { m->OpenUrlBtn(url); }, kBlueBtn, 24)
                        .object();
    // The links stay one column on a taller window.
    ui::hold(linkBtn, ui::kLeft);
  }

  // Under the title, over the plain back wall where it reads clearly.
  auto& linkFailed = ui::label(panel, "LinkFailedText", {640, 508, 1000, 34}, "", 24, kGold);
  linkFailed.object().set_active(false);
  menu.LinkFailedText = linkFailed;

  auto& freeCoins = ui::button(
      panel, "FreeCoinsBtn", {1140, 330, 230, 70}, "", [m] { open_low_coins(m); }, kGoldBtn);
  ui::image(freeCoins.object(), "CoinIcon", {36, 35, 40, 40}, kWhite, "coin");
  ui::label(freeCoins.object(), "Caption", {130, 35, 160, 60}, "FREE COINS", 26);
}

// The low-coins panel: the rewarded video that pays 1000 coins, closed by the payment.
void build_low_coins_panel(eng::Object& canvas, Menu_Manager& menu, const MenuData& data) {
  Menu_Manager* m = &menu;
  eng::Object* card = nullptr;
  auto& panel = modal(canvas, "LowCoinsPenal", card, {640, 360, 600, 380});
  menu.LowCoinsPenal = panel;
  ui::label(*card, "Heading", {300, 330, 540, 60}, "FREE COINS", 50, kGold);
  ui::image(*card, "CoinIcon", {300, 250, 80, 80}, kWhite, "coin");
  auto& comment = ui::label(*card, "CommentText", {300, 180, 560, 40}, data.rewardHeading, 26, kSoft);
  menu.AllCoinsText.push_back(coin_badge(*card, "LowCoinsText", {300, 125, 220, 50}));

  auto& reward = panel.add<AdmobRewardBasedVideo>();
  reward.idReward = rewarded_ad_unit();
  reward.HeadingText = data.rewardHeading;
  reward.CommentText = comment;
  AdmobRewardBasedVideo* r = &reward;
  auto& watch = ui::button(
      *card, "OnWatchVideoClicked", {410, 50, 240, 66}, "Watch Now", [r] { r->OnWatchVideoClicked(); },
      kGreenBtn, 28);
  reward.BtnReward = watch;
  eng::Ref<eng::Object> self = panel;
  ui::button(
      *card, "OnclickBackBtn", {150, 50, 200, 66}, "BACK",
      [r, self, m] {
        r->OnclickBackBtn();
        if (self) self->set_active(false);
        m->ClickSound();
      },
      kGreyBtn, 28);
  menu.set_reward_panel(watch, ui::text_of(*watch.object().transform().find_child("Caption")));
  reward.OnUserEarnedRewardEvent.add([m] { m->OnUserEarnedReward(); });
}

void build_garage(eng::Object& canvas, Menu_Manager& menu, const std::vector<VehicleData>& fleet,
                  std::int32_t shown, bool owned) {
  Menu_Manager* m = &menu;
  auto& panel = ui::fill(canvas, "UiCarsPenal");
  panel.set_active(false);
  menu.UiCarsPenal = panel;

  ui::button(
      panel, "BackToMain", {90, 672, 140, 60}, "BACK", [m] { m->BackToMain(); }, kGreyBtn, 26);
  ui::label(panel, "Heading", {640, 672, 500, 60}, "GARAGE", 52, kWhite);
  menu.AllCoinsText.push_back(coin_badge(panel, "GarageCoinsText", {1150, 600, 220, 56}));

  auto& nameplate = ui::label(panel, "CarNameText", {640, 605, 640, 50},
                              fleet[static_cast<std::size_t>(shown)].name, 40, kGold);
  auto& plate = panel.add<ShowroomNameplate>();
  plate.menu = menu;
  plate.label = nameplate;
  for (const VehicleData& s : fleet) plate.names.push_back(s.name);

  // One neon glow on the floor at the platform's front edge per vehicle, in the vehicle's
  // colour; it lies below the vehicle as the showroom camera sees it, so never covers it.
  auto& neons = ui::group(panel, "CarNeonLights", {640, 150, 760, 84});
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    const eng::Color c = fleet[i].color;
    auto& neon =
        ui::image(neons, "CarNeon" + std::to_string(i), {380, 42, 760, 84}, {c.r, c.g, c.b, 0.6f}, "circle");
    neon.raycast_target = false;
    neon.object().set_active(static_cast<std::int32_t>(i) == shown);
    menu.CarNeonLightsPng.push_back(neon.object());
  }

  // What every car game's garage shows: the figures of the vehicle on show, from its data.
  auto& card = ui::image(panel, "CarFigures", {190, 420, 330, 200}, kPanel).object();
  auto& figures = panel.add<ShowroomFigures>();
  figures.menu = menu;
  const char* captions[4] = {"TOP SPEED", "POWER", "GRIP", "DRIVE"};
  for (int r = 0; r < 4; ++r) {
    const float y = 165 - 43.f * static_cast<float>(r);
    ui::label(card, std::string("FigureCaption") + std::to_string(r), {68, y, 108, 36}, captions[r], 17,
              kSoft, eng::TextAlign::MiddleLeft);
    figures.values.emplace_back(ui::label(card, "FigureValue" + std::to_string(r), {226, y, 196, 36}, "", 18,
                                          kGold, eng::TextAlign::MiddleRight));
  }
  for (const VehicleData& v : fleet) figures.vehicles.push_back(figure_texts(figures_of(v.handling)));
  const std::vector<std::string>& first = figures.vehicles[static_cast<std::size_t>(shown)];
  for (std::size_t r = 0; r < figures.values.size(); ++r) figures.values[r]->set_text(first[r]);

  auto& priceBadge = ui::image(panel, "PriceBadge", {640, 150, 260, 56}, kPanel).object();
  ui::image(priceBadge, "CoinIcon", {34, 28, 36, 36}, kWhite, "coin");
  menu.CarPriceText = ui::label(priceBadge, "CarPriceText", {148, 28, 180, 48},
                                std::to_string(fleet[static_cast<std::size_t>(shown)].price), 32, kGold,
                                eng::TextAlign::MiddleLeft);

  auto& next = ui::button(
      panel, "NextTruckSkin", {1130, 380, 110, 110}, "", [m] { m->NextTruckSkin(); }, kBlueBtn);
  ui::image(next.object(), "Arrow", {58, 55, 54, 54}, kWhite, "arrow_right");
  ui::label(panel, "NextCaption", {1130, 300, 160, 30}, "NEXT CAR", 22, kSoft);

  auto& buy = ui::button(
      panel, "BuyThisCar", {640, 70, 280, 80}, "BUY", [m] { m->BuyThisCar(); }, kGoldBtn, 38);
  buy.object().set_active(!owned);
  menu.BuyThisCarBtn = buy.object();
  auto& select = ui::button(
      panel, "SelectCar", {640, 70, 280, 80}, "SELECT", [m] { m->SelectCar(); }, kGreenBtn, 38);
  select.object().set_active(owned);
  menu.SelectCarBtn = select.object();
  ui::button(
      panel, "BackToTruckSelection", {1130, 70, 220, 70}, "MODES", [m] { m->BackToTruckSelection(); },
      kBlueBtn, 28);
}

void build_purchase_panel(eng::Object& canvas, Menu_Manager& menu) {
  Menu_Manager* m = &menu;
  eng::Object* card = nullptr;
  auto& panel = modal(canvas, "UiPurchaseAllCars", card, {640, 360, 600, 360});
  menu.UiPurchaseAllCars = panel;
  ui::label(*card, "Heading", {300, 310, 540, 60}, "NOT ENOUGH COINS", 44, kGold);
  ui::label(*card, "Text", {300, 245, 540, 40}, "This car costs more than you have.", 26, kSoft);
  // Ends 10 px short of the coin badge beside it, so the badge never covers its last letter.
  ui::label(*card, "HaveCaption", {190, 185, 180, 40}, "You have", 26, kSoft, eng::TextAlign::MiddleRight);
  menu.AllCoinsText.push_back(coin_badge(*card, "PurchaseCoinsText", {390, 185, 200, 50}));
  ui::label(*card, "Hint", {300, 130, 540, 36}, "Win missions or watch a video for more.", 22, kSoft);
  eng::Ref<eng::Object> self = panel;
  ui::button(
      *card, "GetCoinsBtn", {410, 55, 240, 66}, "GET COINS",
      [self, m] {
        if (self) self->set_active(false);
        open_low_coins(m);
      },
      kGreenBtn, 28);
  ui::button(
      *card, "ClosePurchaseBtn", {150, 55, 200, 66}, "CLOSE",
      [self, m] {
        if (self) self->set_active(false);
        m->ClickSound();
      },
      kGreyBtn, 28);
}

void build_modes_panel(eng::Object& canvas, Menu_Manager& menu, const MenuData& data) {
  Menu_Manager* m = &menu;
  auto& panel = ui::image(canvas, "UiModesPenal", {640, 360, 1280, 720}, kPanel, "").object();
  panel.set_active(false);
  menu.UiModesPenal = panel;
  ui::label(panel, "Heading", {640, 650, 700, 70}, "CHOOSE A MODE", 56, kWhite);

  for (int i = 0; i < kModeCount; ++i) {
    const ModeDef& mode = data.modes[static_cast<std::size_t>(i)];
    const eng::Color c = mode.color;
    auto& b = ui::button(
        panel, "SelectMode" + std::to_string(i), {200.f + 293.f * static_cast<float>(i), 380, 270, 330}, "",
        [m, i] { m->SelectMode(i); }, kCard);
    auto& o = b.object();
    // The row stays together around the middle on a wider window.
    ui::hold(o, ui::kMiddle);
    // The highlight: the chosen button pulses under its shine; the others rest at 0.8 scale.
    auto& anim = o.add<eng::Animator>();
    anim.states = {"Selected"};
    anim.default_state = "Selected";
    o.add<eng::Shine>();
    ui::image(o, "Band", {135, 300, 250, 18}, c);
    ui::image(o, "Icon", {135, 210, 110, 110}, {c.r, c.g, c.b, 1}, "star");
    ui::label(o, "Name", {135, 115, 250, 56}, mode.name, 44, c);
    auto& text = ui::label(o, "Text", {135, 55, 236, 70}, mode.text, 20, kSoft);
    text.set_wrap(true);
    menu.ModesBtn.push_back(o);
  }

  ui::button(
      panel, "BackToGarage", {150, 80, 220, 66}, "GARAGE",
      [m] {
        m->UiModesPenal->set_active(false);
        m->UiCarsPenal->set_active(true);
        m->ClickSound();
      },
      kGreyBtn, 28);
  ui::button(
      panel, "ModesNextBtn", {1130, 80, 240, 76}, "NEXT", [m] { m->ModesNextBtn(); }, kGreenBtn, 36);
}

// One level button, children in the order the controller reads them: 0 the number, 1 the
// star background with the star, 2 the glow with its animator, 3 the pin with its shine,
// 4 the base, 5 the tint stripe.
void build_level_button(eng::Object& parent, Menu_Manager& menu, int level, Box box) {
  Menu_Manager* m = &menu;
  auto& b = ui::button(parent, "SelectLevel" + std::to_string(level), box, "",
                       [m, level] { m->SelectLevel(level); }, {0.18f, 0.21f, 0.3f, 1});
  auto& o = b.object();
  const float cx = box.w / 2;
  ui::label(o, "Number", {cx - 12, box.h - 24, box.w - 50, 34}, "LEVEL " + std::to_string(level + 1), 26,
            kWhite);
  auto& starBg = ui::image(o, "StarBg", {cx, 72, 70, 70}, {0.3f, 0.33f, 0.42f, 1}, menu.LevelLockedStarBg);
  ui::image(starBg.object(), "Star", {35, 35, 46, 46}, kGold, menu.LevelLockedStar);
  auto& glow = ui::image(o, "Glow", {cx, 72, 92, 92}, {1, 0.85f, 0.3f, 0.8f}, "ring");
  glow.raycast_target = false;
  glow.object().add<eng::Animator>().default_state = "Pulse";
  auto& pin = ui::image(o, "Pin", {box.w - 20, box.h - 22, 24, 24}, kSoft, menu.LevelLockedPin);
  pin.object().add<eng::Shine>();
  ui::image(o, "Base", {cx, 26, 120, 12}, {0.45f, 0.48f, 0.58f, 1}, menu.LevelLockedBase);
  ui::image(o, "Tint", {cx, 8, box.w - 24, 8}, {0.5f, 0.5f, 0.5f, 1}, "round");
  menu.LevelsBtn.push_back(o);
}

void build_levels_panel(eng::Object& canvas, Menu_Manager& menu, const MenuData& data) {
  Menu_Manager* m = &menu;
  menu.LevelLockedStarBg = "ring";
  menu.LevelUnlockedStarBg = "circle";
  menu.LevelActiveStarBg = "circle";
  menu.LevelLockedStar = "lock";
  menu.LevelUnlockedStar = "star";
  menu.LevelLockedPin = "ring";
  menu.LevelUnlockedPin = "circle";
  menu.LevelActivePin = "play";
  menu.LevelLockedBase = "";
  menu.LevelUnlockedBase = "round";
  menu.LevelActiveBase = "round";
  menu.LevelLockedGlow = "";
  menu.LevelUnlockedGlow = "ring";
  menu.LevelActiveGlow = "ring";

  auto& panel = ui::image(canvas, "UiLevelPenal", {640, 360, 1280, 720}, kPanel, "").object();
  panel.set_active(false);
  menu.UiLevelPenal = panel;
  ui::label(panel, "Heading", {640, 660, 700, 60}, "SELECT LEVEL", 52, kWhite);
  auto& heading = panel.add<LevelPanelHeading>();
  heading.label = ui::label(panel, "LevelModeText", {640, 608, 700, 40}, "LEVELS", 30, kSoft);
  heading.modes = data.modes;

  for (int level = 0; level < kLevelCount; ++level) {
    const int col = level % 3, row = level / 3;
    build_level_button(
        panel, menu, level,
        {440.f + 200.f * static_cast<float>(col), 480.f - 165.f * static_cast<float>(row), 180, 150});
  }
  ui::button(
      panel, "BackToModes", {150, 80, 220, 66}, "BACK", [m] { m->BackToModes(); }, kGreyBtn, 28);
}

void build_loading_panel(eng::Object& canvas, Menu_Manager& menu) {
  auto& panel = ui::image(canvas, "UiLoading", {640, 360, 1280, 720}, {0.04f, 0.05f, 0.08f, 1}, "").object();
  panel.set_active(false);
  menu.UiLoading = panel;
  auto& wheel = ui::image(panel, "Wheel", {640, 420, 120, 120}, kGold, "wheel");
  wheel.object().add<eng::Animator>().default_state = "Spin";
  ui::label(panel, "LoadingText", {640, 300, 700, 70}, "LOADING", 56, kWhite);
  ui::label(panel, "Tip", {640, 220, 1000, 40}, "Tip: hold the handbrake into a corner to start a drift.", 26,
            kSoft);
}

// Panels the controller holds but never opens; each can be closed if a later control
// opens it.
void build_spare_panels(eng::Object& canvas, Menu_Manager& menu) {
  struct Spare {
    const char* name;
    const char* close;
    const char* heading;
    const char* text;
    eng::Ref<eng::Object>* field;
  } spares[] = {
      {"UiPurchaseAllTrailer", "CloseTrailerPanel", "TRAILERS",
       "Tow a trailer through the missions. Coming soon.", &menu.UiPurchaseAllTrailer},
      {"UiSpecailOffer", "CloseSpecialOffer", "SPECIAL OFFER",
       "Finish a mission today for a bonus in the garage.", &menu.UiSpecailOffer},
  };
  Menu_Manager* m = &menu;
  for (const Spare& s : spares) {
    eng::Object* card = nullptr;
    auto& panel = modal(canvas, s.name, card, {640, 360, 600, 300});
    *s.field = panel;
    ui::label(*card, "Heading", {300, 240, 540, 60}, s.heading, 46, kGold);
    ui::label(*card, "Text", {300, 160, 540, 60}, s.text, 24, kSoft).set_wrap(true);
    eng::Ref<eng::Object> self = panel;
    ui::button(
        *card, s.close, {300, 55, 200, 66}, "CLOSE",
        [self, m] {
          if (self) self->set_active(false);
          m->ClickSound();
        },
        kGreyBtn, 28);
  }
}

}  // namespace

void validate_menu_data() { load_menu_data(); }

void build_menu_scene(eng::Scene& scene) {
  const MenuData data = load_menu_data();
  const std::vector<VehicleData> fleet = load_vehicles();

  // The boot scene's ad manager lives on; a menu started on its own (a development run
  // straight into this scene) brings one, since the rewarded panel reads its test switch.
  if (!AdsScript::instance) add_ad_manager(scene);

  auto& menuObject = scene.create("MenuManager");
  auto& menu = menuObject.add<Menu_Manager>();
  auto& click = scene.create("Btn_Click").add<eng::AudioSource>();
  click.clip = "click";
  click.bus = eng::AudioBus::Ui;
  add_music(scene, "music_menu");

  // The scene opens on the stored selection: its neon, price and select button are shown
  // from the start, as the controller's first browse would show them.
  const eng::Store& store = scene.game().store();
  std::int32_t shown = store.get(keys::SelectedCar);
  if (shown < 0 || shown >= static_cast<std::int32_t>(fleet.size())) shown = 0;
  const bool owned = shown == 0 || store.get(keys::Car(shown)) == 1;

  build_showroom(scene, menu, fleet, data);
  // Drawn in order: the panels, then the modals over them, the loading panel over all.
  auto& canvas = ui::canvas(scene, "MenuCanvas");
  build_main_panel(canvas, menu, data);
  build_garage(canvas, menu, fleet, shown, owned);
  build_modes_panel(canvas, menu, data);
  build_levels_panel(canvas, menu, data);
  build_purchase_panel(canvas, menu);
  build_low_coins_panel(canvas, menu, data);
  build_spare_panels(canvas, menu);
  std::vector<std::string> names;
  for (const VehicleData& v : fleet) names.push_back(v.name);
  build_replay_menu(canvas, *menu.UiMenuPenal, std::move(names));
  build_loading_panel(canvas, menu);
  // Escape closes the panel on top, or goes back one panel.
  ui::mark_back_controls(scene, {"OnclickBackBtn", "BackToMain", "ClosePurchaseBtn", "BackToGarage",
                                 "BackToModes", "CloseTrailerPanel", "CloseSpecialOffer"});
  apply_text_scale(scene);
}

}  // namespace content
