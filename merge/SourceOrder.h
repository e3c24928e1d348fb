#pragma once
// The order of a merge's sources by their names or by when they were
// recorded. Both orders are stable: sources that compare equal keep the
// order they were given in.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

enum class TSourceSort { Name, Time };

// File names (without their folders) in natural order: runs of digits and
// runs of Chinese numerals compare as numbers ("clip2" before "clip10",
// "片段二" before "片段三" before "片段十一", "第9集" before "第十集"), letters
// without regard to ASCII case; names equal that way compare by their bytes.
bool NaturalNameLess(const std::string &pathA, const std::string &pathB);

// When `path` was recorded, in seconds since 1970-01-01 UTC: the container's
// creation_time tag, read through the media probe when the codec libraries
// are loaded; otherwise, or without the tag, the file's modification time.
// -1 when neither can be read.
std::int64_t RecordingTime(const std::string &path);

// The places of `paths` in the chosen order: result[k] is the index in
// `paths` of the source that goes k-th. `timeOf` gives a source's recording
// time (RecordingTime when empty); it is asked once per source.
std::vector<std::size_t> SourceOrder(const std::vector<std::string> &paths, TSourceSort sort,
                                     const std::function<std::int64_t(const std::string &)> &timeOf = {});

}  // namespace velmora
