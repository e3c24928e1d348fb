#pragma once
// JSON text for machine-readable reports: a string literal that any JSON
// reader accepts, whatever bytes the text holds (tags read from media files
// need not be UTF-8).
#include <string>
#include <string_view>

namespace velmora {

// `text` as a JSON string literal with its quotes: quotes, backslashes and
// control characters escaped, valid UTF-8 kept as it is, and every byte that
// is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace velmora
