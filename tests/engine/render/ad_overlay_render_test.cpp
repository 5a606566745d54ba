// The simulated networks' ads as a player sees them: a labelled test banner at its size and
// place, and a full-screen test ad with its close control over everything.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/simulated/services.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/support/harness.h"

namespace {

using test::RenderGlTest;

// Light pixels (the banner's card, its text's ink aside) in a row span.
int light_pixels(const eng::Pixels& p, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0; x < x1; ++x)
    if ((p.at(x, y) >> 24) > 200) ++n;
  return n;
}

void keep_for_viewing(const eng::Pixels& p, const char* name) {
  if (const char* dir = std::getenv("DM_SCREENSHOT_DIR")) {
    std::string error;
    eng::write_png(std::filesystem::path(dir) / name, p, error);
  }
}

TEST_F(RenderGlTest, AdsBannerAtItsSizeAndPlace) {
  test::Harness h;
  h.load([](eng::Scene& s) { s.create("Empty"); });
  auto banner = eng::BannerView::create(h.game(), std::string(eng::kTestBannerUnit), eng::AdSize::Banner,
                                        eng::AdPosition::Bottom);
  banner->load({});
  ASSERT_TRUE(h.run_until([&] { return banner->visible(); }, 5));
  renderer_->draw(h.game(), kWidth, kHeight);
  const eng::Pixels p = renderer_->read_pixels(kWidth, kHeight);
  keep_for_viewing(p, "ad_banner.png");
  // 320x50 at the bottom centre of a 640x360 window (dp scale 1): x 160..480, y 310..360.
  EXPECT_GT(light_pixels(p, kHeight - 40, 160, 480), 200);
  EXPECT_EQ(light_pixels(p, kHeight - 40, 0, 150), 0) << "nothing beside the banner";
  EXPECT_EQ(light_pixels(p, kHeight - 70, 160, 480), 0) << "nothing above it";
}

TEST_F(RenderGlTest, AdsFullScreenCardWithCloseControl) {
  test::Harness h;
  h.load([](eng::Scene& s) { s.create("Empty"); });
  eng::ShownAd ad;
  ad.network = "primary";
  ad.unit = std::string(eng::kTestInterstitialUnit);
  bool closed = false;
  ASSERT_TRUE(eng::ad_overlay(h.game()).show(ad, {.on_close = [&](bool) { closed = true; }}));
  h.step();
  renderer_->draw(h.game(), kWidth, kHeight);
  const eng::Pixels p = renderer_->read_pixels(kWidth, kHeight);
  keep_for_viewing(p, "ad_full_screen.png");
  expect_near(p, 10, 10, 16, 19, 28, 8);  // the sky seen through the 92 % dark backdrop
  const std::uint32_t card = p.at(kWidth / 2, kHeight * 3 / 4 + 20);
  EXPECT_GT(card >> 24, 200u) << "the ad's light card";
  const auto close = eng::full_screen_ad_close_rect(kWidth, kHeight);
  expect_near(p, static_cast<int>(close.x + close.w * 0.15f), static_cast<int>(close.y + close.h / 2), 38, 38,
              46, 20);
  EXPECT_FALSE(closed);
}

}  // namespace
