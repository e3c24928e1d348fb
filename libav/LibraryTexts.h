#pragma once
// Texts about the library's results, shared by the engine and the media probe.
#include <string>

namespace velmora {

// What a library error code or a system error code says, in the words of
// the library (a negative AVERROR code, as "No space left on device") or of
// the system (a positive errno value); "Unknown error" for neither.
std::string ErrorCodeText(int errorCode);

// The message for a file the library could not open, chosen by the
// library's (negative) error code; a system error the user can act on (no
// permission, no space, a read-only file system, a folder, a name too long)
// keeps the system's words.
std::string OpenErrorText(const std::string &fileName, int errorCode);

// "Video", "Audio", "Data", "Subtitle", "Attachment" for the media types 0 to
// 4, "Unknown" for anything else.
std::string MediaTypeName(int mediaType);

}  // namespace velmora
