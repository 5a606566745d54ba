#pragma once
// A key for "is it the same as before": FNV-1a over the bytes of plain values in the order
// they are added. The window's frame pacer keys the whole picture with it, the renderer the
// part that stands still.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng {

// Equal keys for equal inputs added in the same order.
class LookKey {
 public:
  template <class T>
  void add(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(T); ++i) mix(bytes[i]);
  }
  void add(std::string_view text) {
    add(text.size());
    for (char c : text) mix(static_cast<unsigned char>(c));
  }
  std::uint64_t value() const { return h_; }

 private:
  void mix(unsigned char b) {
    h_ ^= b;
    h_ *= 1099511628211ull;
  }
  std::uint64_t h_ = 1469598103934665603ull;
};

}  // namespace eng
