/*
 * Folds a byte range into the running hash eight bytes at a time, and prints a hash as fixed-width
 * hex.
 */
#include "engine/core/hash.h"

#include <cstring>

namespace eng {

void Hash64::bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    word(w);
  }
  // The tail, with its length, so "a" and "a\0" differ.
  std::uint64_t tail = size - i;
  // The length takes the low byte, so the at most seven left-over bytes fit in bits 8 to 63.
  for (int shift = 8; i < size; ++i, shift += 8) tail |= std::uint64_t{p[i]} << shift;
  word(tail);
}

std::string hash_hex(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kDigits[hash & 15];
  return out;
}

}  // namespace eng
