#include "app/window_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/first_run_card.h"
#include "app/frame_pacer.h"
#include "app/picture_key.h"
#include "content/bot/autopilot.h"
#include "content/data/models.h"
#include "content/features/player_settings.h"
#include "engine/audio/audio.h"
#include "engine/core/presentation.h"
#include "engine/fx/quality.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/input/input.h"
#include "engine/input/ui_input.h"
#include "engine/paths/data_root.h"
#include "engine/platform/files/file_io.h"
#include "engine/platform/settings_file.h"
#include "engine/platform/user_settings.h"
#include "engine/render/renderer.h"
#include "engine/sdl/events.h"
#include "engine/sdl/main_loop.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/sdl_mixer.h"
#include "engine/sdl/window.h"
#include "engine/simulated/ad_overlay.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"

namespace app {
namespace {

// The screenshot of --screenshot: drawn, read back before the swap, written, then the run
// ends. A file that cannot be written ends the run with status 1.
struct Screenshot {
  std::string path;
  double at = 0;
  bool taken = false;
  std::function<void(const std::string& path)> written;  // told once the file is written
  bool due(const eng::Game& game) const { return !path.empty() && !taken && game.clock().real_time() >= at; }
  void take(eng::Game& game, const eng::Renderer& renderer, int w, int h) {
    taken = true;
    std::string error;
    if (eng::write_png(path, renderer.read_pixels(w, h), error)) {
      game.log().line("Screenshot written to " + path);
      if (written) written(path);
      game.request_quit(0);
    } else {
      std::fprintf(stderr, "drift-missions: %s\n", eng::escape_controls(error).c_str());
      game.request_quit(1);
    }
  }
};

std::optional<eng::DriveMode> player_drive_mode(eng::Game& game) {
  if (!game.has_scene()) return std::nullopt;
  for (const eng::Vehicle* v : game.scene().find_all<eng::Vehicle>())
    if (v->player_controlled) return static_cast<eng::DriveMode>(static_cast<int>(v->input_mode()));
  return std::nullopt;
}

// The player's car stands still and nothing that drives it is held: free roam left alone.
bool player_parked(eng::Game& game) {
  if (!game.has_scene()) return false;
  const eng::InputState& in = game.input().state();
  if (in.held != 0 || in.pad_held != 0 || !in.pointer.empty()) return false;
  for (const eng::Vehicle* v : game.scene().find_all<eng::Vehicle>())
    if (v->player_controlled)
      return std::abs(v->speed_kmh()) < 0.5f && v->applied_throttle() == 0 && v->steering() == 0;
  return false;
}

// The renderer the run's quality level and --legacy-renderer ask for.
eng::RenderConfig render_config(eng::Game& game, const eng::LaunchOptions& opt) {
  const auto* settings = game.find_service<eng::PresentationSettings>();
  return {.quality = settings ? settings->quality : eng::Quality::Medium, .legacy = opt.legacy_renderer};
}

bool in_mission(eng::Game& game) {
  return game.has_scene() && game.scene().find("PGame") != nullptr && game.clock().time_scale() > 0.5f;
}

// The headless run's frames: the fixed step, as fast as they go or paced to real time (the
// demo with no display).
class HeadlessFrames final : public eng::FrameLoop {
 public:
  struct Def {
    eng::Nanos step = 0;
    eng::Nanos limit = -1;  // real time to stop at; -1: none
    bool shot = false;      // a screenshot is taken at shot_at
    eng::Nanos shot_at = 0;
    bool paced = false;
  };
  HeadlessFrames(eng::Game& game, const FrameHooks& hooks, eng::UiMeshes& meshes, Def def)
      : game_(game),
        hooks_(hooks),
        meshes_(meshes),
        def_(def),
        next_(std::chrono::steady_clock::now().time_since_epoch().count()) {}

  bool frame() override {
    if (over()) return end();
    meshes_.build = def_.shot && game_.clock().real_ns() + 2 * def_.step >= def_.shot_at;
    game_.frame(def_.step);
    if (hooks_.frame_done) hooks_.frame_done(game_);
    next_ += def_.step;
    return !over() || end();
  }
  eng::Nanos next_start() const override { return def_.paced ? next_ : 0; }

 private:
  bool over() const {
    return game_.quit_requested() || (def_.limit >= 0 && game_.clock().real_ns() >= def_.limit);
  }
  // The run is over: run_over once; false, for frame() to return.
  bool end() {
    if (!ended_ && hooks_.run_over) hooks_.run_over(game_);
    ended_ = true;
    return false;
  }
  eng::Game& game_;
  const FrameHooks& hooks_;
  eng::UiMeshes& meshes_;
  Def def_;
  eng::Nanos next_;
  bool ended_ = false;
};

int run_headless(eng::Game& game, const eng::LaunchOptions& opt, const ScriptPoll& script, bool paced,
                 const FrameHooks& hooks) {
  const eng::Nanos step = eng::to_nanos(opt.step);
  // Scripted keys and clicks reach the UI as a player's do; a recording reads the frame's
  // input between the two.
  game.poll_input = [&script, &hooks, step](eng::Game& g) {
    if (script) script(g, step);
    if (hooks.input_read) hooks.input_read(g);
    eng::ui_input(g).read(g);
  };
  const eng::Nanos limit = opt.seconds ? eng::to_nanos(*opt.seconds) : -1;

  // Screenshots headless are drawn off-screen, with no display server where there is none.
  Screenshot shot{opt.screenshot, opt.screenshot_at, false, hooks.screenshot_written};
  std::unique_ptr<eng::Window> window;
  std::unique_ptr<eng::Renderer> renderer;
  if (!shot.path.empty()) {
    std::string error;
    window = eng::Window::open(
        {.width = opt.window_width,
         .height = opt.window_height,
         .resizable = false,
         .hidden = true,
         .offscreen_without_display = true,
         .vsync = false,
         .msaa_samples = eng::quality_budget(render_config(game, opt).quality).msaa_samples},
        error);
    if (window) renderer = eng::Renderer::create(error, render_config(game, opt));
    if (!renderer) {
      std::fprintf(stderr, "drift-missions: cannot render the screenshot: %s\n", error.c_str());
      return 1;
    }
    game.gui().set_screen_size(window->width(), window->height());
    game.render = [&](eng::Game& g) {
      if (!shot.due(g)) return;
      renderer->draw(g, window->width(), window->height());
      shot.take(g, *renderer, window->width(), window->height());
    };
  }
  // Nothing is drawn headless but the screenshot: label meshes are built from the frame
  // before it (the shot's own test rounds its time to a float).
  eng::UiMeshes& meshes = game.set_service(std::make_unique<eng::UiMeshes>());
  // A run that ends in a screenshot is shown throughout, so the smoke, the marks and the
  // camera in the picture are what a window would have shown at that moment.
  game.set_service(std::make_unique<eng::Presentation>()).shown = !shot.path.empty();
  HeadlessFrames frames(game, hooks, meshes,
                        {.step = step,
                         .limit = limit,
                         .shot = !shot.path.empty(),
                         .shot_at = eng::to_nanos(opt.screenshot_at),
                         .paced = paced});
  eng::run_main_loop(frames);
  game.render = nullptr;
  game.poll_input = nullptr;
  meshes.build = true;
  game.service<eng::Presentation>().shown = true;
  return game.exit_status();
}

// SDL's controller mappings: the community database shipped with the game, then the
// player's own file beside settings.toml, which wins for a pad both name.
eng::SdlInputDef controller_mappings() {
  eng::SdlInputDef def;
  if (auto shipped = eng::find_data_file("controllers/gamecontrollerdb.txt"))
    def.mapping_files.push_back(*shipped);
  const eng::UserDir settings = eng::resolve_settings_file(eng::process_env());
  if (settings.ok()) def.mapping_files.push_back(settings.path.parent_path() / "gamecontrollerdb.txt");
  return def;
}

// The window run's frames: real time, every input device, sound, the picture drawn when it
// changed, the frame rate capped where vsync is ignored.
class WindowRun final : public eng::FrameLoop {
 public:
  WindowRun(eng::Game& game, const eng::LaunchOptions& opt, std::unique_ptr<eng::Window> window,
            std::unique_ptr<eng::Renderer> renderer, const FrameHooks& hooks)
      : game_(game),
        opt_(opt),
        window_(std::move(window)),
        renderer_(std::move(renderer)),
        devices_(controller_mappings()),
        shot_{opt.screenshot, opt.screenshot_at, false, hooks.screenshot_written},
        hooks_(hooks),
        pacer_({.cap = frame_cap()}),
        limit_(opt.seconds ? eng::to_nanos(*opt.seconds) : -1) {}

  int run(const ScriptPoll& script) {
    game_.log().line("Window " + std::to_string(window_->width()) + "x" + std::to_string(window_->height()) +
                     ", OpenGL renderer " + window_->renderer_name());
    for (const std::string& line : devices_.mapping_report()) game_.log().line(line);
    cardWanted_ =
        first_run_card_wanted(opt_, static_cast<bool>(script), game_.find_service<eng::UserSettings>());
    game_.poll_input = [this, script](eng::Game& g) {
      poll();
      if (script) script(g, g.clock().real_delta_ns());
      if (hooks_.input_read) hooks_.input_read(g);
      eng::ui_input(g).read(g);
    };
    game_.render = [this](eng::Game& g) { draw(g); };
    display_ = display_rows();
    renderer_quality_ = render_config(game_, opt_).quality;
    renderer_scene_ = game_.scenes_loaded();
    game_.log().debug(pacer_.period() > 0
                          ? "Frame cap " + std::to_string(1e9 / static_cast<double>(pacer_.period())) + " fps"
                          : std::string("No frame cap"));
    last_ = std::chrono::steady_clock::now();
    try {
      eng::run_main_loop(*this);
    } catch (...) {
      // A fault found mid-run (a model read behind the splash) ends it like a quit.
      release();
      throw;
    }
    release();
    return game_.exit_status();
  }

  bool frame() override {
    if (watch_) {
      if (watch_->frame()) return true;
      watch_.reset();
      // Time spent watching a replay is no frame of this game.
      last_ = std::chrono::steady_clock::now();
    }
    if (over()) return end();
    const auto now = std::chrono::steady_clock::now();
    // A stall (a dragged window, a debugger) counts as a tenth of a second, not a leap.
    const auto dt = std::min<std::chrono::nanoseconds>(now - last_, std::chrono::milliseconds(100));
    last_ = now;
    next_ = pacer_.next_start(now.time_since_epoch().count());
    game_.frame(dt.count());
    if (game_.has_scene()) eng::show_scene_to_page(game_.scene().name());
    // The sound device opens once the first frame is up: finding it (and failing to) takes
    // a tenth of a second that the splash need not wait for; the splash starts silent.
    if (!audio_opened_) open_audio();
    // Models read behind the splash: a fault stops the run as soon as it is known.
    if (!content::models_loading(game_)) content::finish_loading_models(game_);
    if (hooks_.frame_done) hooks_.frame_done(game_);
    if (hooks_.watch) watch_ = hooks_.watch(*window_, *renderer_, devices_);
    return watch_ || !over() || end();
  }

  eng::Nanos next_start() const override { return watch_ ? 0 : next_; }

 private:
  bool over() const { return game_.quit_requested() || (limit_ >= 0 && game_.clock().real_ns() >= limit_); }
  // The run is over: run_over once; false, for frame() to return.
  bool end() {
    if (!ended_ && hooks_.run_over) hooks_.run_over(game_);
    ended_ = true;
    return false;
  }

  void release() {
    watch_.reset();
    game_.poll_input = nullptr;
    game_.render = nullptr;
    // The sources of the last scene are gone with it; the null mixer outlives the device.
    game_.audio().set_mixer(nullptr);
  }

  // --fps-cap, else the display's refresh rate (60 when it does not say).
  double frame_cap() const {
    if (opt_.fps_cap >= 0) return opt_.fps_cap;
    const int rate = window_->refresh_rate();
    return rate > 0 ? rate : 60;
  }

  // settings.toml's window rows, as the window last took them.
  struct DisplayRows {
    std::string mode;
    int width = 0, height = 0;
    bool vsync = true;
    friend bool operator==(const DisplayRows&, const DisplayRows&) = default;
  };
  std::optional<DisplayRows> display_rows() const {
    const auto* s = game_.find_service<eng::UserSettings>();
    if (!s) return std::nullopt;
    return DisplayRows{s->window_mode, s->window_width, s->window_height, s->vsync};
  }

  // A window row changed in the options screen acts at once: the mode (borderless and full
  // screen both cover the desktop), the size of the windowed window, vsync.
  void follow_display_rows() {
    const std::optional<DisplayRows> now = display_rows();
    if (!now || !display_ || *now == *display_) return;
    const bool windowed = now->mode == "windowed";
    if (now->mode != display_->mode && windowed == window_->fullscreen()) window_->set_fullscreen(!windowed);
    if (windowed &&
        (now->width != display_->width || now->height != display_->height || now->mode != display_->mode))
      window_->set_size(now->width, now->height);
    if (now->vsync != display_->vsync) window_->set_vsync(now->vsync);
    game_.log().debug("Display " + now->mode + " " + std::to_string(now->width) + "x" +
                      std::to_string(now->height) + (now->vsync ? ", vsync" : ", no vsync"));
    display_ = now;
  }

  // A quality chosen in the options screen is drawn from the next scene on, with a new
  // renderer (its shadow map and budgets are fixed when it is made). Anti-aliasing is the
  // window's, so it follows at the next start.
  void follow_quality() {
    if (opt_.legacy_renderer || game_.scenes_loaded() == renderer_scene_) return;
    renderer_scene_ = game_.scenes_loaded();
    const eng::RenderConfig config = render_config(game_, opt_);
    if (config.quality == renderer_quality_) return;
    std::string error;
    if (auto renderer = eng::Renderer::create(error, config)) {
      renderer_ = std::move(renderer);
      renderer_quality_ = config.quality;
      game_.log().debug("Quality " + std::string(eng::quality_name(config.quality)));
    } else {
      game_.log().warn("Quality " + std::string(eng::quality_name(config.quality)) +
                       " cannot be drawn: " + error);
      renderer_quality_ = config.quality;  // asked once; the old renderer goes on
    }
  }

  void open_audio() {
    audio_opened_ = true;
    std::string error;
    // The sound library's own lines (eight of ALSA's on a machine with no sound card) are
    // kept for --log-level debug; the game says it in one line.
    std::vector<std::string> library;
    auto mixer = eng::SdlMixer::open(error, &library);
    for (const std::string& line : library) game_.log().debug("Sound library: " + line);
    if (mixer) {
      mixer->on_missing_clip = [this](std::string_view line) { game_.log().line(line); };
      game_.audio().set_mixer(std::move(mixer));
    } else {
      game_.log().line("Sound off: " + error);
    }
  }

  void poll() {
    eng::Input& input = game_.input();
    // Before the pointer is read: presses are hit-tested on the screen as it is now.
    game_.gui().set_screen_size(window_->width(), window_->height());
    if (cardWanted_ && first_run_card_due(game_)) {
      cardWanted_ = false;
      cardUp_ = true;
      had_events_ = true;
    }
    // While the card is up, the press that puts it away is the card's: the game never sees it
    // (nor does its recording).
    bool take_press = cardUp_;
    const eng::WindowEvents events = eng::poll_events(*window_, devices_, input, &take_press);
    if (events.press_taken) {
      cardUp_ = false;
      if (auto* s = game_.find_service<eng::UserSettings>()) first_run_card_seen(*s, game_.log());
    }
    if (events.any) had_events_ = true;
    if (events.quit) game_.request_quit(0);
    // Leaving the window mid-mission pauses it, as a phone call would.
    if (events.focus_lost && in_mission(game_)) input.add_command({eng::UiCommand::Pause});
    follow_display_rows();
    if (auto mode = player_drive_mode(game_)) devices_.set_drive_mode(*mode);
    // Presses go through the UI's hit test first; what no control took drives the wheel.
    for (const eng::PointerAction& a : eng::ui_input(game_).read_pointer(game_)) {
      switch (a.kind) {
        case eng::PointerAction::Kind::Down:
          devices_.begin_wheel_drag(a.position, static_cast<float>(window_->width()));
          break;
        case eng::PointerAction::Kind::Move:
          devices_.move_wheel_drag(a.position);
          break;
        case eng::PointerAction::Kind::Up:
          devices_.end_wheel_drag();
          break;
      }
    }
    devices_.finish_frame(input);
  }

  void draw(eng::Game& g) {
    const int w = window_->width(), h = window_->height();
    const eng::UiInput& input_ui = eng::ui_input(g);
    const eng::UiState ui{.pressed = input_ui.pressed(), .focused = input_ui.focused(g)};
    follow_quality();
    const bool due = shot_.due(g);
    // A pause (or an ad break) stands or crawls the world's time: nothing of it moves on
    // screen, so its picture is held and only the panel over it is drawn again, and only
    // when a label or the panel changed (or at the idle rate).
    const bool world_still = g.clock().time_scale() < kCrawlingTimeScale;
    std::optional<std::uint64_t> key = picture_key(g, ui, w, h, opt_.show_fps, world_still);
    // Calm: nobody drives (no player's car, or one that is parked with nothing pressed, or a
    // pause) and the frame-time overlay (which measures every frame) is off. There a picture
    // that moves by itself is one that changes every frame.
    const bool calm = !opt_.show_fps && (world_still || !player_drive_mode(g) || player_parked(g));
    if (!key && calm) key = ++moving_key_;
    const bool forced = due || had_events_ || !key;
    had_events_ = false;
    const eng::Nanos now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (!pacer_.should_draw(key.value_or(0), forced, now, calm)) return;
    const eng::Gui::Mark mark = g.gui().mark();
    if (cardUp_) add_first_run_card(g.gui(), g.input(), w, h);
    renderer_->draw(g, w, h, ui, world_still);
    g.gui().drop_after(mark);
    if (due) shot_.take(g, *renderer_, w, h);
    window_->swap();
  }

  eng::Game& game_;
  const eng::LaunchOptions& opt_;
  std::unique_ptr<eng::Window> window_;
  std::unique_ptr<eng::Renderer> renderer_;
  eng::SdlInput devices_;
  Screenshot shot_;
  const FrameHooks& hooks_;
  FramePacer pacer_;
  const eng::Nanos limit_;  // real time to stop at; -1: none
  std::chrono::steady_clock::time_point last_;
  eng::Nanos next_ = 0;                    // when the next frame may start
  std::unique_ptr<eng::FrameLoop> watch_;  // frames that have the window for now
  bool audio_opened_ = false;
  bool ended_ = false;
  std::optional<DisplayRows> display_;
  eng::Quality renderer_quality_ = eng::Quality::Medium;
  std::uint64_t moving_key_ = 0;      // stands for a picture that moves by itself, new each frame
  std::uint64_t renderer_scene_ = 0;  // the scene the renderer's quality was last checked at
  bool had_events_ = true;            // input or a window event since the last drawn frame
  bool cardWanted_ = false;           // the first drive's card is still to be shown this run
  bool cardUp_ = false;               // it is on screen
};

}  // namespace

int run_frames(eng::Game& game, const eng::LaunchOptions& opt, const ScriptPoll& script,
               const FrameHooks& hooks) {
  if (opt.headless) return run_headless(game, opt, script, false, hooks);
  std::string reason = eng::missing_display_reason();
  std::unique_ptr<eng::Window> window;
  std::unique_ptr<eng::Renderer> renderer;
  if (reason.empty()) {
    // The command line wins over settings.toml. Borderless and full screen both open on the
    // whole desktop (the window keeps its size for leaving it with F11).
    eng::WindowDef def{.width = opt.window_width,
                       .height = opt.window_height,
                       .fullscreen = opt.fullscreen,
                       .msaa_samples = eng::quality_budget(render_config(game, opt).quality).msaa_samples};
    if (const auto* s = game.find_service<eng::UserSettings>()) {
      def.vsync = s->vsync;
      if (!opt.window_set) {
        def.width = s->window_width;
        def.height = s->window_height;
        def.fullscreen = s->window_mode != "windowed";
      }
    }
    window = eng::Window::open(def, reason);
    // A window nobody sees is no window.
    if (window && window->shows_nothing()) {
      reason = "no display can be reached (SDL found only its " + window->video_driver() + " driver)";
      window.reset();
    }
    if (window) {
      // Without a chosen quality, the renderer that answered decides where it starts.
      if (const std::string fitted = content::fit_quality(game, window->renderer_name()); !fitted.empty())
        game.log().line(fitted);
      renderer = eng::Renderer::create(reason, render_config(game, opt));
    }
  }
  if (!renderer) {
    renderer.reset();
    window.reset();
    // The demo draws nothing, but a drawing run's faulty model stops it all the same.
    content::finish_loading_models(game);
    std::fprintf(stderr, "drift-missions: %s; running the headless demo instead\n", reason.c_str());
    // The demo is the autopilot playing, unless it already rides along.
    if (!opt.autopilot && game.has_scene() && !game.scene().find_first<content::Autopilot>()) {
      auto& pilot = game.scene().create("Autopilot");
      pilot.keep_across_loads();
      pilot.add<content::Autopilot>();
    }
    return run_headless(game, opt, script, true, hooks);
  }
  return WindowRun(game, opt, std::move(window), std::move(renderer), hooks).run(script);
}

}  // namespace app
