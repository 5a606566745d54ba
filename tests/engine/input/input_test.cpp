#include "engine/input/input.h"

#include <gtest/gtest.h>

namespace {

// The key flags as one word, bit i for key i (what a recording stores), and back.
TEST(InputState, KeyFlagsPackIntoTheirOwnBitsAndComeBack) {
  const std::vector<std::vector<eng::Key>> cases = {
      {},
      {eng::Key::A},
      {eng::Key::H, eng::Key::I},  // either side of an eight-key boundary
      {eng::Key::W, eng::Key::Space, eng::Key::Left},
      {eng::Key::F12},  // the last key, in the word's last, partial byte
  };
  for (const auto& keys : cases) {
    eng::Input in;
    std::uint64_t want = 0;
    for (eng::Key k : keys) {
      in.press(k);
      want |= std::uint64_t{1} << static_cast<unsigned>(k);
    }
    const eng::InputState s = in.state();
    EXPECT_EQ(s.held, want) << keys.size();
    EXPECT_EQ(s.down, want) << keys.size();
    EXPECT_EQ(s.up, 0u);
    eng::Input back;
    back.set_state(s);
    for (eng::Key k : keys) EXPECT_TRUE(back.key_held(k) && back.key_down(k));
    EXPECT_EQ(back.state().held, want);
  }
  eng::Input all;
  for (std::size_t i = 0; i < static_cast<std::size_t>(eng::Key::Count); ++i)
    all.press(static_cast<eng::Key>(i));
  all.begin_frame();
  for (std::size_t i = 0; i < static_cast<std::size_t>(eng::Key::Count); ++i)
    all.release(static_cast<eng::Key>(i));
  const auto count = static_cast<unsigned>(eng::Key::Count);
  const std::uint64_t every = count == 64 ? ~std::uint64_t{1} : (std::uint64_t{1} << count) - 2;
  EXPECT_EQ(all.state().up, every);
  EXPECT_EQ(all.state().held, 0u);
}

}  // namespace
