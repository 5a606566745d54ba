// SDL's controller mappings: the shipped community file, the player's own file and
// SDL_GAMECONTROLLERCONFIG, later ones winning, tried on SDL's virtual pads.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/paths/data_root.h"
#include "tests/engine/store/scratch_dir.h"

namespace {

// Each test builds the SdlInput it examines itself and hands it to pump and press_raw, while the
// fixture owns the pads, the scratch folder and the Input that receives the events.
class ControllerMappingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a driver that is already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Cleared before any SdlInput exists, so mappings inherited from the shell cannot decide what
    // a button means.
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    sdl_ = std::make_unique<eng::SdlInput>();  // keeps SDL's joystick side up for the virtual pads
  }
  void TearDown() override {
    for (int index : attached_) SDL_JoystickDetachVirtual(index);
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    // Goes last, because the detach calls above need SDL's joystick side still running.
    sdl_.reset();
  }
  // A pad SDL knows only as a joystick: a mapping is what makes its buttons A, B, ...
  std::string attach_joystick(Uint16 vendor, Uint16 product) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 12;
    // Vendor and product go into the GUID SDL builds, and mappings are looked up by GUID, so pads
    // with different products do not share one.
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "Mapping Test Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_GE(index, 0) << SDL_GetError();
    attached_.push_back(index);
    last_ = index;
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    return guid;
  }
  // Presses raw button b of the last pad and returns the menu commands it made.
  std::vector<eng::UiCommandEvent> press_raw(eng::SdlInput& devices, int b) {
    // Finds only joysticks that are already open, so devices must have taken up the pad before
    // this is called.
    SDL_Joystick* js = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(last_));
    SDL_JoystickSetVirtualButton(js, b, 1);
    std::vector<eng::UiCommandEvent> out = pump(devices);
    SDL_JoystickSetVirtualButton(js, b, 0);
    // Delivers the release too, so the button is not still down at the next press; out was copied
    // first because this starts a new frame.
    pump(devices);
    return out;
  }
  // Runs one whole frame: SDL turns the virtual pad's state into queued events, begin_frame drops
  // the last frame's commands, and the queue is emptied into devices.
  std::vector<eng::UiCommandEvent> pump(eng::SdlInput& devices) {
    SDL_JoystickUpdate();
    SDL_GameControllerUpdate();
    input_.begin_frame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) devices.handle(e, input_);
    devices.finish_frame(input_);
    return input_.commands();
  }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = dir_.path() / name;
    // The temporary stream closes at the end of the statement, so the text is on disk before an
    // SdlInput reads it. A second write to the same name replaces the first.
    std::ofstream(path) << text;
    return path;
  }

  eng::Input input_;
  std::unique_ptr<eng::SdlInput> sdl_;
  std::vector<int> attached_;
  int last_ = -1;
  test::ScratchDir dir_;
};

const std::vector<eng::UiCommandEvent> kActivate{{eng::UiCommand::Activate, false}};

// The file always says a:b3. Without the variable raw button 3 is A; with it saying a:b5 for the
// same GUID, button 5 is.
TEST_F(ControllerMappingsTest, ThePlayersFileMapsAPadAndTheVariableWinsOverIt) {
  const struct {
    Uint16 product;
    bool with_variable;
    int a_button;  // the raw button that reads as A
  } cases[] = {{0x0001, false, 3}, {0x0002, true, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    const std::string guid = attach_joystick(0x1209, c.product);
    const auto file = write("gamecontrollerdb.txt",
                            "# the player's pads\n" + guid + ",Mapping Test Pad,a:b3,b:b4,platform:Linux,\n");
    if (c.with_variable)
      setenv("SDL_GAMECONTROLLERCONFIG", (guid + ",Mapping Test Pad,a:b5,platform:Linux,").c_str(), 1);
    eng::SdlInput devices(eng::SdlInputDef{.mapping_files = {dir_.path() / "missing.txt", file}});
    pump(devices);
    ASSERT_GE(devices.mapping_report().size(), 1u);
    // missing.txt comes first in the list, so an entry for it would push this one out of place 0.
    EXPECT_EQ(devices.mapping_report()[0], "1 controller mappings from " + file.string())
        << "a missing file is left out of the report";
    EXPECT_EQ(press_raw(devices, c.a_button), kActivate);
    // In the second case this is button 3, which the file alone would have made A, so its silence
    // shows that the variable replaced the file's line.
    const int other = c.a_button == 3 ? 5 : 3;
    EXPECT_TRUE(press_raw(devices, other).empty()) << "raw button " << other << " is not A";
    unsetenv("SDL_GAMECONTROLLERCONFIG");
  }
}

TEST_F(ControllerMappingsTest, TheShippedDatabaseLoadsEveryLinuxLine) {
  const auto shipped = eng::find_data_file("controllers/gamecontrollerdb.txt");
  ASSERT_TRUE(shipped.has_value()) << "the community mappings ship under the data folder";
  std::ifstream in(*shipped);
  std::string line;
  int linux_lines = 0;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#' && line.find("platform:Linux") != std::string::npos) ++linux_lines;
  // Without this, a database with no Linux lines would pass by matching 0 with 0.
  ASSERT_GT(linux_lines, 0);
  eng::SdlInput devices(eng::SdlInputDef{.mapping_files = {*shipped}});
  ASSERT_EQ(devices.mapping_report().size(), 1u);
  // Compares the whole text, so a note about lines not understood after the path would fail as
  // well.
  EXPECT_EQ(devices.mapping_report()[0],
            std::to_string(linux_lines) + " controller mappings from " + shipped->string())
      << "every line for this platform is one SDL accepts";
}

TEST_F(ControllerMappingsTest, AFileThatIsNoMappingIsReportedAndPlayGoesOn) {
  const auto bad = write("gamecontrollerdb.txt", "this is not a mapping\n");
  std::filesystem::create_directory(dir_.path() / "folder.txt");
  // A FIFO hung the start; /dev/zero took the memory.
  ASSERT_EQ(::mkfifo((dir_.path() / "fifo.txt").c_str(), 0600), 0);
  // Opening a FIFO to read waits for a writer that never comes, and /dev/zero has no end.
  const std::filesystem::path special[] = {dir_.path() / "folder.txt", dir_.path() / "fifo.txt", "/dev/zero"};
  eng::SdlInput devices(eng::SdlInputDef{.mapping_files = {bad, special[0], special[1], special[2]}});
  ASSERT_EQ(devices.mapping_report().size(), 4u);
  EXPECT_EQ(devices.mapping_report()[0],
            "0 controller mappings from " + bad.string() + " (1 line not understood)");
  // Entry 0 belongs to the bad text file, hence i + 1. A find result of 0 means the entry starts
  // with this text; the reason after the colon is left open.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(devices.mapping_report()[i + 1].find("Controller mappings not read from " +
                                                   special[i].string() + ": "),
              0u)
        << devices.mapping_report()[i + 1];
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  // The keycode stays 0, so the throttle has to come from the scancode.
  e.key.keysym.scancode = SDL_SCANCODE_W;
  input_.begin_frame();
  devices.handle(e, input_);
  EXPECT_FLOAT_EQ(input_.drive().throttle, 1) << "the keyboard still drives";
}

}  // namespace
