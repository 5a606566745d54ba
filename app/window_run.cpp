#include "app/window_run.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>

#include "app/first_run_card.h"
#include "app/frame_pacer.h"
#include "app/picture_key.h"
#include "content/autopilot.h"
#include "content/models.h"
#include "engine/audio/audio.h"
#include "engine/audio/sdl_mixer.h"
#include "engine/core/file_io.h"
#include "engine/core/presentation.h"
#include "engine/fx/quality.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/input/ui_input.h"
#include "engine/paths/data_root.h"
#include "engine/platform/ad_overlay.h"
#include "engine/platform/settings_file.h"
#include "engine/platform/user_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"

namespace app {
namespace {

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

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

// The renderer the run's quality level and --legacy-renderer ask for.
eng::RenderConfig render_config(eng::Game& game, const eng::LaunchOptions& opt) {
  const auto* settings = game.find_service<eng::PresentationSettings>();
  return {.quality = settings ? settings->quality : eng::Quality::Medium, .legacy = opt.legacy_renderer};
}

bool in_mission(eng::Game& game) {
  return game.has_scene() && game.scene().find("PGame") != nullptr && game.clock().time_scale() > 0.5f;
}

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

  // Screenshots headless are drawn off-screen: SDL's EGL "offscreen" driver with Mesa needs
  // no display server at all.
  Screenshot shot{opt.screenshot, opt.screenshot_at, false, hooks.screenshot_written};
  std::unique_ptr<eng::Window> window;
  std::unique_ptr<eng::Renderer> renderer;
  if (!shot.path.empty()) {
    if (!env_set("SDL_VIDEODRIVER") && !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY"))
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    window = eng::Window::open(
        {.width = opt.window_width,
         .height = opt.window_height,
         .resizable = false,
         .hidden = true,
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
  const eng::Nanos shot_at = eng::to_nanos(opt.screenshot_at);
  auto next = std::chrono::steady_clock::now();
  while (!game.quit_requested() && (limit < 0 || game.clock().real_ns() < limit)) {
    meshes.build = !shot.path.empty() && game.clock().real_ns() + 2 * step >= shot_at;
    game.frame(step);
    if (hooks.frame_done) hooks.frame_done(game);
    if (paced) {
      next += std::chrono::nanoseconds(step);
      std::this_thread::sleep_until(next);
    }
  }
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

class WindowRun {
 public:
  WindowRun(eng::Game& game, const eng::LaunchOptions& opt, std::unique_ptr<eng::Window> window,
            std::unique_ptr<eng::Renderer> renderer, const FrameHooks& hooks)
      : game_(game),
        opt_(opt),
        window_(std::move(window)),
        renderer_(std::move(renderer)),
        devices_(controller_mappings()),
        shot_{opt.screenshot, opt.screenshot_at, false, hooks.screenshot_written},
        hooks_(hooks) {}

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
    const eng::Nanos limit = opt_.seconds ? eng::to_nanos(*opt_.seconds) : -1;
    FramePacer pacer({.cap = frame_cap()});
    pacer_ = &pacer;
    game_.log().debug(pacer.period() > 0
                          ? "Frame cap " + std::to_string(1e9 / static_cast<double>(pacer.period())) + " fps"
                          : std::string("No frame cap"));
    try {
      loop(pacer, limit);
    } catch (...) {
      // A fault found mid-run (a model read behind the splash) ends it like a quit.
      release();
      throw;
    }
    release();
    return game_.exit_status();
  }

 private:
  void loop(FramePacer& pacer, eng::Nanos limit) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!game_.quit_requested() && (limit < 0 || game_.clock().real_ns() < limit)) {
      const auto now = Clock::now();
      // A stall (a dragged window, a debugger) counts as a tenth of a second, not a leap.
      const auto dt = std::min<std::chrono::nanoseconds>(now - last, std::chrono::milliseconds(100));
      last = now;
      const eng::Nanos next = pacer.next_start(now.time_since_epoch().count());
      game_.frame(dt.count());
      // The sound device opens once the first frame is up: finding it (and failing to) takes
      // a tenth of a second that the splash need not wait for; the splash starts silent.
      if (!audio_opened_) open_audio();
      // Models read behind the splash: a fault stops the run as soon as it is known.
      if (!content::models_loading(game_)) content::finish_loading_models(game_);
      if (hooks_.frame_done) hooks_.frame_done(game_);
      // Time spent watching a replay there is no frame of this game.
      if (hooks_.between_frames && hooks_.between_frames(*window_, *renderer_))
        last = std::chrono::steady_clock::now();
      std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(next)));
    }
  }

  void release() {
    pacer_ = nullptr;
    game_.poll_input = nullptr;
    game_.render = nullptr;
    // The sources of the last scene are gone with it; the null mixer outlives the device.
    game_.audio().set_mixer(nullptr);
  }

  // --fps-cap, else the display's refresh rate (60 when it does not say).
  double frame_cap() const {
    if (opt_.fps_cap >= 0) return opt_.fps_cap;
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_->sdl(), &mode) == 0 && mode.refresh_rate > 0)
      return mode.refresh_rate;
    return 60;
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
      SDL_SetWindowSize(window_->sdl(), now->width, now->height);
    if (now->vsync != display_->vsync) {
      if (!now->vsync)
        SDL_GL_SetSwapInterval(0);
      else if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    }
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
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_->sdl(), &ww, &wh);
    devices_.set_pixel_scale(static_cast<float>(window_->width()) / static_cast<float>(std::max(ww, 1)),
                             static_cast<float>(window_->height()) / static_cast<float>(std::max(wh, 1)));
    devices_.set_drawable_size(window_->width(), window_->height());
    // Before the pointer is read: presses are hit-tested on the screen as it is now.
    game_.gui().set_screen_size(window_->width(), window_->height());
    if (cardWanted_ && first_run_card_due(game_)) {
      cardWanted_ = false;
      cardUp_ = true;
      had_events_ = true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      had_events_ = true;
      if (e.type == SDL_QUIT) game_.request_quit(0);
      if (e.type == SDL_WINDOWEVENT) window_event(e);
      if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11)
        window_->set_fullscreen(!window_->fullscreen());
      if (cardUp_ && puts_card_away(e)) {
        // The press is the card's: the game never sees it (nor does its recording).
        cardUp_ = false;
        if (auto* s = game_.find_service<eng::UserSettings>()) first_run_card_seen(*s, game_.log());
        continue;
      }
      devices_.handle(e, input);
    }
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

  static bool puts_card_away(const SDL_Event& e) {
    return (e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_MOUSEBUTTONDOWN ||
           e.type == SDL_FINGERDOWN || e.type == SDL_CONTROLLERBUTTONDOWN;
  }

  void window_event(const SDL_Event& e) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        // Leaving the window mid-mission pauses it, as a phone call would.
        if (in_mission(game_)) game_.input().add_command({eng::UiCommand::Pause});
        game_.input().release_all();  // keys let go elsewhere never come back up here
        break;
      case SDL_WINDOWEVENT_CLOSE:
        game_.request_quit(0);
        break;
      default:
        break;
    }
  }

  void draw(eng::Game& g) {
    const int w = window_->width(), h = window_->height();
    const eng::UiInput& input_ui = eng::ui_input(g);
    const eng::UiState ui{.pressed = input_ui.pressed(), .focused = input_ui.focused(g)};
    follow_quality();
    const bool due = shot_.due(g);
    std::optional<std::uint64_t> key = picture_key(g, ui, w, h, opt_.show_fps);
    // Calm: nobody drives and the frame-time overlay (which measures every frame) is off.
    // There a picture that moves by itself is one that changes every frame.
    const bool calm = !opt_.show_fps && !player_drive_mode(g);
    if (!key && calm) key = ++moving_key_;
    const bool forced = due || had_events_ || !key;
    had_events_ = false;
    const eng::Nanos now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (pacer_ && !pacer_->should_draw(key.value_or(0), forced, now, calm)) return;
    const eng::Gui::Mark mark = g.gui().mark();
    if (cardUp_) add_first_run_card(g.gui(), g.input(), w, h);
    renderer_->draw(g, w, h, ui);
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
  FramePacer* pacer_ = nullptr;  // while run() runs
  bool audio_opened_ = false;
  std::optional<DisplayRows> display_;
  eng::Quality renderer_quality_ = eng::Quality::Medium;
  std::uint64_t moving_key_ = 0;      // stands for a picture that moves by itself, new each frame
  std::uint64_t renderer_scene_ = 0;  // the scene the renderer's quality was last checked at
  bool had_events_ = true;            // input or a window event since the last drawn frame
  bool cardWanted_ = false;           // the first drive's card is still to be shown this run
  bool cardUp_ = false;               // it is on screen
};

}  // namespace

std::string missing_display_reason() {
  if (env_set("SDL_VIDEODRIVER")) return {};
  if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) return {};
  return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
}

int run_frames(eng::Game& game, const eng::LaunchOptions& opt, const ScriptPoll& script,
               const FrameHooks& hooks) {
  if (opt.headless) return run_headless(game, opt, script, false, hooks);
  std::string reason = missing_display_reason();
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
    // When the display named cannot be reached SDL falls back to drivers that show nothing;
    // a window nobody sees is no window (unless SDL_VIDEODRIVER asked for one).
    if (window && !env_set("SDL_VIDEODRIVER") &&
        (window->video_driver() == "offscreen" || window->video_driver() == "dummy")) {
      reason = "no display can be reached (SDL found only its " + window->video_driver() + " driver)";
      window.reset();
    }
    if (window) renderer = eng::Renderer::create(reason, render_config(game, opt));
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
