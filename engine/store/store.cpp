/*
 * Clamped addition shared by every Store backend, built on the virtual get and set, plus the map
 * lookups of the in-memory one.
 */
#include "engine/store/store.h"

#include <limits>

namespace eng {

std::int32_t saturating_add(std::int32_t value, std::int64_t delta) {
  // Widened first, so 2147483647 + 1 gives 2147483648 and is cut to the maximum below.
  const std::int64_t sum = static_cast<std::int64_t>(value) + delta;
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

std::int32_t Store::add_saturating(std::string_view key, std::int64_t delta) {
  const std::int32_t v = saturating_add(get(key), delta);
  set(key, v);
  return v;
}

std::int32_t MemoryStore::get(std::string_view key) const {
  // Unlike operator[], find adds no entry, so reading an absent key never makes it appear in
  // all().
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void MemoryStore::set(std::string_view key, std::int32_t value) {
  ++writes_;
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), value);
  else
    it->second = value;
}

}  // namespace eng
