#pragma once
// The one 64-bit hash of the program: the state hashes of replays and ghosts, the data files'
// and recordings' checksums, and the keys that tell an unchanged picture or label from a
// changed one. Each 64-bit word is mixed in with a multiply and a rotation (fast enough to
// hash a scene every frame). The words are the recordings' own: a hash written into a file
// by one build is the same in every other.
//
// Values go in by their bytes; texts by their characters (never the bytes of a string
// object, which hold a pointer to them), with their length so that neighbours cannot run
// into each other ("ab" + "c" differs from "a" + "bc").
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace eng {

class Hash64 {
 public:
  void word(std::uint64_t w) { h_ = std::rotl((h_ ^ w) * 0x9e3779b97f4a7c15ull, 29); }
  void bytes(const void* data, std::size_t size);
  void u64(std::uint64_t v) { word(v); }
  void i64(std::int64_t v) { word(static_cast<std::uint64_t>(v)); }
  // Two floats in one word, by their bits.
  void f32x2(float a, float b) {
    word(std::uint64_t{std::bit_cast<std::uint32_t>(a)} | std::uint64_t{std::bit_cast<std::uint32_t>(b)}
                                                              << 32);
  }
  void str(std::string_view s) {
    word(s.size());
    bytes(s.data(), s.size());
  }

  // A plain value (a number, a vector, a matrix, an enum, a pointer as an identity) by its
  // bytes. Types that own memory elsewhere do not compile here; texts take the overloads.
  template <class T>
  requires std::is_trivially_copyable_v<T>
  void add(const T& value) { bytes(&value, sizeof value); }
  void add(std::string_view text) { str(text); }
  void add(const std::string& text) { str(text); }
  void add(const char* text) { str(text); }

  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// "0123456789abcdef": 16 lower-case hex digits.
std::string hash_hex(std::uint64_t hash);

}  // namespace eng
