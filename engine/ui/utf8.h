#pragma once
// UTF-8 as labels store it and code points as the font and the typewriter count them.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

// Malformed input (stray continuation bytes, overlong forms, surrogates, truncated
// sequences, values past U+10FFFF) decodes to U+FFFD, one per bad byte, so a broken label
// still shows something and never reads past its end.
std::u32string utf8_decode(std::string_view text);
// Code points that cannot be encoded (surrogates, past U+10FFFF) are written as U+FFFD.
std::string utf8_encode(std::u32string_view text);
// Number of code points utf8_decode would return.
std::size_t utf8_length(std::string_view text);

}  // namespace eng
