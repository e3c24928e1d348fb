#pragma once
// Words for a source's formats that read the same in every language of the
// program: the container as its files are called ("MP4"), codecs as people
// know them ("H.264"), the display aspect ("16:9"), and numbers without
// needless decimals ("29.97", "25", "12.3").
#include <cstdint>
#include <string>

#include "merge/SourceMedia.h"

namespace velmora {

// The file's extension, upper-cased, when the demuxer that opened it reads
// that kind of file ("mov,mp4,m4a,..." for "a.mp4": "MP4"), otherwise the
// demuxer's usual name ("matroska,webm": "MKV").
std::string ContainerWord(const std::string &path, const std::string &demuxer);
// "h264": "H.264"; a codec without a word of its own upper-cased ("THEORA").
std::string CodecWord(const std::string &codec);
// The shown picture's width to height with its sample aspect counted, as a
// ratio of small numbers ("16:9", "9:16", "11:9"), else to one ("1.78:1");
// empty when the picture's size is not known.
std::string AspectWord(const TSourceMedia &media);
// `value` with at most `decimals` decimals, trailing zeros dropped.
std::string NumberWord(double value, int decimals);
// A size in bytes as "12.3 MB" (1 MB = 1024 KB), below a megabyte "850 KB".
std::string SizeWord(std::int64_t bytes);
// A time as a clock shows it, "0:42", "1:05:09"; at least one second.
std::string ClockWord(double seconds);

}  // namespace velmora
