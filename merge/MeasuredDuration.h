#pragma once
// The length of a source whose container only guesses it from its bit rate
// (an MP3 or ADTS file without a length header) or does not tell it at all
// (a raw picture stream): measured by reading every packet, without
// decoding. A guessed length can be seconds off, and a merge makes each
// source's part exactly as long as it believes the source to be.
#include <cstdint>

struct AVFormatContext;

namespace velmora {

// Whether the opened file's duration is only guessed or not known.
bool DurationIsGuessed(const AVFormatContext *context);

// The time the audio and video packets of the file `context` was opened
// from cover, in microseconds, read through an opening of its own (the
// given one is not moved); 0 when the file cannot be read again.
std::int64_t MeasuredDuration(const AVFormatContext *context);

}  // namespace velmora
