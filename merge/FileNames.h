#pragma once
// Small helpers on file names and paths shared by the job list and the merge.
#include <functional>
#include <string>

namespace velmora {

// The extension of a path's file name with its dot ("" without a dot).
std::string FileExtension(const std::string &path);
// The file name without the extension after its last dot.
std::string FileBaseName(const std::string &path);
// The path with the extension after the file name's last dot replaced by
// `extension` (a name without a dot gets it appended).
std::string WithExtension(const std::string &path, const std::string &extension);
std::string AsciiUpper(std::string text);
// A ".dat" file in any letter case: read as an MPEG program stream.
bool IsDatFile(const std::string &path);
// Both paths name the same file (also through links), or would once made.
bool SameFile(const std::string &a, const std::string &b);
bool FileExists(const std::string &path);

// What a path names, for sources that are not media files.
enum class TFileKind { Regular, Missing, Folder, Pipe, Device, Socket, Other };
TFileKind KindOfFile(const std::string &path);

// The mark of a new name made for a file whose name was taken.
inline constexpr const char *kNewNameMark = "(New_";
// `path`, or the same with "(New_" and a number before its extension (the
// smallest from 1 up), so that `usable(name, mayExist)` accepts it; a mark
// the path already has is dropped first. Only `path` itself may name an
// existing file, and only when `reuseExisting`.
std::string FirstUsableName(const std::string &path, bool reuseExisting,
                            const std::function<bool(const std::string &, bool)> &usable);

}  // namespace velmora
