#pragma once
// Text quoted in a log line or a message, made safe for a terminal.
#include <string>
#include <string_view>

namespace eng {

// text with its control characters written as escapes (\n, \t, \x1b, \u009b): a file's
// contents quoted in a message cannot move the terminal's cursor, retitle or clear it.
std::string escape_controls(std::string_view text);

}  // namespace eng
