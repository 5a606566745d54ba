#include "engine/core/hash.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace {

template <class... Parts>
std::uint64_t key(const Parts&... parts) {
  eng::Hash64 k;
  (k.add(parts), ...);
  return k.value();
}

TEST(Hash64, EqualForTheSameValuesInTheSameOrderOnly) {
  const eng::Mat4 turned = glm::rotate(eng::Mat4(1), 0.01f, eng::Vec3(0, 1, 0));
  EXPECT_EQ(key(1, eng::Mat4(1), std::string_view("floor")), key(1, eng::Mat4(1), std::string_view("floor")));
  EXPECT_NE(key(1, eng::Mat4(1)), key(1, turned)) << "a draw turned a little";
  EXPECT_NE(key(1, 2), key(2, 1)) << "the order of the draws";
  EXPECT_NE(key(std::string_view("ab"), std::string_view("c")),
            key(std::string_view("a"), std::string_view("bc")))
      << "where one name ends";
  EXPECT_NE(key(0.5f), key(0.25f));
  EXPECT_NE(key(), key(0));
}

// A text is hashed by its characters: a string object's own bytes hold a pointer and a
// capacity, the same for two texts of one length on the heap, different for one text in
// two objects.
TEST(Hash64, TextsByTheirCharactersWhateverHoldsThem) {
  const std::string a = "Stored TotalCoins 1234 on the menu";
  std::string b = "Stored TotalCoins 9999 on the menu";
  EXPECT_NE(key(a), key(b)) << "texts of one length";
  b = a;
  EXPECT_EQ(key(a), key(b)) << "one text in two objects";
  const std::string longer = a + " and more";
  b.reserve(4 * longer.size());
  EXPECT_EQ(key(a), key(b)) << "whatever the capacity";
  EXPECT_EQ(key(a), key(std::string_view(a)));
  EXPECT_EQ(key(a), key(a.c_str()));
  EXPECT_NE(key(std::string("x")), key(std::string("y")));
}

}  // namespace
