#pragma once
// Where to go: the minimap in the corner (roads around the car, its heading, the mission
// zones, the next checkpoint and the course line), the large map on M while free-roaming,
// the arrow over the car towards the next checkpoint and the zone markers that stay on
// the screen's edge when a zone is out of view, and fade while a building or another
// standing part of the map hides their zone from the camera. All of it is UI widgets laid out each frame
// in the 1280x720 reference space, so it reads the same headless and in a window.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "content/data/map_data.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"

class GameController;
class Checkpint_Manager;

namespace content {

// A top-down view of the ground plane onto a disc or a square of the screen.
struct MapView {
  eng::Vec2 centre{0, 0};  // world (x, z) at the middle of the view
  eng::Vec2 up{0, 1};      // world (x, z) unit direction drawn pointing up
  float pixels_per_metre = 1;
  eng::Vec2 screen{0, 0};  // middle of the view, reference pixels, y up
  float half_size = 100;   // reference pixels from the middle to the edge
  bool round = true;       // a disc (minimap) or a square (large map)

  // Reference pixels of a world point. The world is left-handed: facing +Z, +X is on the
  // right, so the right of up is (up.z, -up.x); a heading-up view turns with the car and
  // shows the road the way the camera does.
  eng::Vec2 to_screen(eng::Vec2 world) const;
  // Whether a reference point lies inside the view, less margin pixels.
  bool contains(eng::Vec2 screen_point, float margin = 0) const;
  // The point itself when inside the view, else the nearest point margin pixels inside its
  // edge (a zone past the minimap's rim waits on it, so its direction always shows).
  eng::Vec2 clamp(eng::Vec2 screen_point, float margin) const;
  // Cuts the screen segment a..b to the part inside the view; false when none is.
  bool clip(eng::Vec2& a, eng::Vec2& b) const;
};

// A point of the world as the camera shows it, in reference pixels (y up).
struct ScreenSpot {
  eng::Vec2 at;              // where to draw: the point itself, or kept margin from the edge
  bool on_screen = true;     // in front of the camera and inside the screen
  float edge_angle_deg = 0;  // off screen: the direction from the screen's middle to the point
};

// The camera a spot is seen through: its place, its axes and its lens.
struct CameraPose {
  eng::Vec3 position{0, 0, 0};
  eng::Vec3 forward{0, 0, 1};
  eng::Vec3 up{0, 1, 0};
  float fov_deg = 60;  // vertical
  float aspect = 16.f / 9.f;
  // The canvas the spot is drawn on, reference pixels (wider or taller than 1280x720 on a
  // window of another shape).
  eng::Vec2 canvas{eng::kReferenceWidth, eng::kReferenceHeight};
};

// Projects world onto the screen; points behind the camera or off the screen are put on
// its edge, margin reference pixels in, on the side they lie.
ScreenSpot screen_spot(const CameraPose& camera, eng::Vec3 world, float margin);

// "85 m", "1.2 km".
std::string distance_text(float metres);

// The mission zones' look: by zone (fire, power, sphere), a colour and a sprite of its own
// shape, so no zone is told apart by colour alone.
struct ZoneLook {
  std::string name;
  eng::Color color;
  std::string sprite;
};
// The default colours, or a palette safe for the common colour-vision deficiencies.
std::array<ZoneLook, 3> zone_looks(bool colour_blind_safe);

// Lays the guidance out each frame from the controller's state and the camera.
class Guidance : public eng::Component {
 public:
  eng::Ref<GameController> controller;
  std::vector<std::array<eng::Vec2, 2>> roadSegments;  // world (x, z) ends
  std::vector<float> roadWidths;                       // metres, by segment
  std::array<eng::Vec2, 3> zones{};                    // world (x, z)
  float mapSize = 700;                                 // metres across the open map
  bool colourBlindSafe = false;
  bool minimapShown = true;  // the large map on M stays whatever this says

  // Built by build_guidance.
  eng::Ref<eng::Object> minimap, bigMap, arrow;
  eng::Ref<eng::Text> arrowText;
  std::array<eng::Ref<eng::Object>, 3> zoneMarkers;
  std::array<eng::Ref<eng::Text>, 3> zoneMarkerTexts;
  // HUD panels a zone marker moves below rather than covers (coins, the ad count, the
  // timer, the drift total...), while they are shown.
  std::vector<eng::Ref<eng::Object>> keepClear;
  // Controls along the bottom a zone marker moves above (the phone's drive buttons), while
  // they are shown.
  std::vector<eng::Ref<eng::Object>> keepAbove;

  // How opaque a zone marker is while the map hides its zone from the camera, and how fast
  // (opacity a real second) it fades between that and whole, so a ray grazing a corner
  // does not make it blink.
  static constexpr float kHiddenZoneAlpha = 0.3f;
  static constexpr float kZoneFadePerSecond = 4.f;

  // Whether the large map is open (M while free-roaming).
  bool big_map_open() const { return bigOpen_; }
  // The due checkpoint's world position while a course runs.
  std::optional<eng::Vec3> next_checkpoint() const;
  // The remaining checkpoints in driving order, from the due one.
  std::vector<eng::Vec3> remaining_checkpoints() const;

  void update() override;
  // Lays the maps and markers out for the screen as the game's Gui has it now. The frame's
  // update calls it; a replay viewer drawing a recording in a window of another size calls
  // it again for the window (nothing here is part of the run's state).
  void lay_out();

 private:
  struct Pool {
    eng::Ref<eng::Object> root;
    std::vector<eng::Ref<eng::Image>> roads, course;
    std::vector<char> roadShown;  // by segment: whether layout left its piece shown
    std::array<eng::Ref<eng::Image>, 3> zones;
    eng::Ref<eng::Image> car, checkpoint;
  };
  friend void build_guidance(eng::Scene&, GameController&, const MapData&);
  void layout(Pool& pool, const MapView& view, eng::Vec2 car, float carYawDeg, bool zonesShown,
              const std::vector<eng::Vec3>& left);
  void layoutMarkers(const std::optional<CameraPose>& cam, eng::Vec3 car, bool zonesShown,
                     const std::optional<eng::Vec3>& next);
  std::vector<eng::Vec3> remainingOf(const Checkpint_Manager* cm) const;
  std::optional<CameraPose> cameraPose() const;
  float belowPanels(eng::Vec2 at) const;
  // Whether a static collider of the map stands between the camera and anchor, short of
  // the zone itself (the ray stops zoneReach metres before the anchor).
  bool hiddenFromCamera(const CameraPose& cam, eng::Vec3 anchor, float zoneReach) const;
  // Eases zone z's marker towards whole or the hidden opacity and applies it.
  void fadeMarker(std::size_t z, bool hidden);
  // A marker's place clear of the drive buttons (above them), the minimap (left of it) and
  // the panels at the top (below them).
  eng::Vec2 settleMarker(eng::Vec2 at) const;
  // Where the minimap's disc is on the canvas, reference pixels.
  eng::Vec2 minimapCentre() const;
  const Checkpint_Manager* activeCourse() const;

  Pool mini_, big_;
  // Each road segment's middle and half length (world metres), so layout passes over the
  // far ones without projecting them: the minimap shows a few dozen of about a thousand.
  std::vector<eng::Vec2> segMid_;
  std::vector<float> segHalf_;
  mutable eng::Ref<eng::FollowCamera> camera_;
  bool bigOpen_ = false;
  bool lookApplied_ = false, lookCB_ = false;
  std::array<float, 3> markerAlpha_{1, 1, 1};  // by zone
};

// Builds the guidance canvas (under the HUD's panels) for the gameplay scene.
void build_guidance(eng::Scene& scene, GameController& gc, const MapData& map);

}  // namespace content
