#pragma once
// A hidden window with a GL 3.3 context for renderer tests. SDL's "offscreen" video driver
// renders through EGL with Mesa and needs no display server. Tests skip, saying why, when no
// context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/renderer.h"
#include "engine/sdl/window.h"

namespace test {

class RenderGlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640, kHeight = 360;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    window_ = eng::Window::open(
        {.width = kWidth, .height = kHeight, .resizable = false, .hidden = true, .vsync = false}, error);
    if (window_) renderer_ = eng::Renderer::create(error);
    if (!renderer_) GTEST_SKIP() << "no OpenGL 3.3 context: " << error;
  }
  // Replaces the renderer with one made for config (on the same context).
  void use(const eng::RenderConfig& config) {
    std::string error;
    renderer_.reset();
    renderer_ = eng::Renderer::create(error, config);
    ASSERT_TRUE(renderer_) << error;
  }
  void TearDown() override {
    renderer_.reset();
    window_.reset();
  }

  // Channels of the drawn pixel at (x, y) from the top left.
  static void expect_near(const eng::Pixels& p, int x, int y, int r, int g, int b, int tolerance = 12) {
    const std::uint32_t px = p.at(x, y);
    const int pr = static_cast<int>(px >> 24), pg = static_cast<int>((px >> 16) & 255),
              pb = static_cast<int>((px >> 8) & 255);
    EXPECT_NEAR(pr, r, tolerance) << "red at " << x << "," << y;
    EXPECT_NEAR(pg, g, tolerance) << "green at " << x << "," << y;
    EXPECT_NEAR(pb, b, tolerance) << "blue at " << x << "," << y;
  }

  std::unique_ptr<eng::Window> window_;
  std::unique_ptr<eng::Renderer> renderer_;
};

}  // namespace test
