/*
 * Pins the exact text of the stored keys, which are matched by string, and the in-memory store's
 * handling of absent keys, erasing and integer limits.
 */
#include "stored_keys/StoredKeys.h"

#include <gtest/gtest.h>

#include "engine/store/store.h"

namespace {

TEST(StoredKeys, CarKeysHaveNoLeadingZeros) {
  const std::pair<int, const char*> cases[] = {
      {0, "Car0"}, {7, "Car7"}, {10, "Car10"}, {12, "Car12"}, {14, "Car14"}};
  for (auto [n, key] : cases) EXPECT_EQ(keys::Car(n), key);
}

TEST(StoredKeys, MisspelledKeysKeepTheirStoredSpelling) {
  EXPECT_EQ(keys::IsReviwedPress, "IsReviwedPress");
  EXPECT_EQ(keys::ADSUNLOCK, "ADSUNLOCK");
  // The suffix is the argument plus one.
  EXPECT_EQ(keys::UnlockMode(1), "UnlockMode2");
}

TEST(MemoryStore, AbsentReadsZeroKeysAreExactAndEraseAllClears) {
  eng::MemoryStore s;
  EXPECT_EQ(s.get(keys::TotalCoins), 0);
  s.set(keys::TotalCoins, 120);
  EXPECT_EQ(s.get("TotalCoins"), 120);
  EXPECT_EQ(s.get("totalcoins"), 0);
  s.set(keys::Car(10), 1);
  EXPECT_EQ(s.get("Car10"), 1);
  s.erase_all();
  EXPECT_EQ(s.get(keys::TotalCoins), 0);
  EXPECT_EQ(s.get("Car10"), 0);
  EXPECT_TRUE(s.all().empty());
}

TEST(MemoryStore, AddSaturatesAtBothLimits) {
  eng::MemoryStore s;
  s.set(keys::TotalCoins, 2'147'483'000);
  // The plain sum, 2,147,484,000, is 353 over the int maximum, so it is held there.
  EXPECT_EQ(s.add_saturating(keys::TotalCoins, 1000), 2'147'483'647);
  EXPECT_EQ(s.get(keys::TotalCoins), 2'147'483'647);
  s.set(keys::TotalCoins, -2'147'483'000);
  // Written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(s.add_saturating(keys::TotalCoins, -1000), -2'147'483'647 - 1);
  s.set(keys::TotalCoins, 5);
  // Zero is no floor: 5 - 7 is stored as -2.
  EXPECT_EQ(s.add_saturating(keys::TotalCoins, -7), -2);
}

}  // namespace
