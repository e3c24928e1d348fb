// The probe's information text: one line per file property, then one line
// per stream, each ending in CR LF. The media information window cuts its
// values out of this text by the labels, so the layout is fixed.
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "libav/DisplayTurn.h"
#include "libav/FFmpegLoader.h"
#include "media/AVProbe.h"
#include "media/ProbeStreams.h"
#include "media/ProbeText.h"
#include "media/UnicodeProtocol.h"

namespace velmora {

namespace {

// Every line the probe writes ends in these two characters, on any platform, because addLine
// appends them to each line.
constexpr const char *kLineEnd = "\r\n";
// Microseconds per second: every time handed to TimeText and StartTimeText is in microseconds.
constexpr std::int64_t kSecond = 1000000;
// Both terms of the display ratio in a stream line are reduced to this.
constexpr int kMaxRatioTerm = 1024 * 1024;
// The library writes at most this much of a codec description.
constexpr int kCodecDescriptionSize = 256;

// Measures the length on a copy of the argument list, since a va_list can be consumed only once,
// then writes into a string of exactly that size. Passing size() + 1 lets vsnprintf put its
// terminator into the string's own trailing null. A negative length, from a bad format, gives an
// empty string.
__attribute__((format(printf, 1, 2))) std::string Format(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// A fixed-point number with "." as the decimal point in every locale.
std::string FixedText(double value, int decimals) {
  char text[64];
  // std::to_chars ignores the C locale, unlike printf's %f, which is how the point stays "."
  // everywhere.
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// The library's description of a stream's codec ("Video: ...", "Audio: ..."),
// made on a scratch codec context filled from the stream's parameters.
std::string CodecDescription(const AVStream *stream, AVRational *sampleAspect) {
  // A context made without a codec only holds the copied parameters and opens no decoder. On
  // failure *sampleAspect is left as it was, so the caller's {0, 1} stays in place.
  CodecContextPtr context(ff.avcodec_alloc_context3(nullptr));
  if (!context || ff.avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
    return std::string();
  *sampleAspect = context->sample_aspect_ratio;
  char text[kCodecDescriptionSize] = {};
  // The last argument 0 asks for the description as seen from the decoding side.
  ff.avcodec_string(text, sizeof text, context.get(), 0);
  return text;
}

// Both terms must be nonzero, so a 0/0 "unknown" rate or an empty time base is left out of the
// line rather than inverted.
bool IsNonZero(AVRational value) { return value.num != 0 && value.den != 0; }

// How a player turns a video stream's picture, for a line of its own below
// the stream's line (which keeps its layout); empty when the picture is
// shown as stored.
std::string TurnLine(const AVStream *stream) {
  if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return {};
  const TDisplayTurn turn = DisplayTurnOf(stream);
  if (!turn.Turns()) return {};
  // For example 90 degrees with a mirror gives "  Rotation: 90 degrees clockwise, mirrored"; the
  // two leading spaces set it under its stream line.
  return Format("  Rotation: %d degrees clockwise%s", turn.Degrees,
                turn.Mirrored ? ", mirrored" : "");
}

}  // namespace

// The bounds are inclusive: 1024 bytes prints "1024 Byte", 1025 prints "1.00 KB", and 1536000
// bytes prints "1.46 MB".
std::string SizeText(std::int64_t bytes) {
  constexpr std::int64_t kKilo = 1024;
  constexpr std::int64_t kMega = kKilo * 1024;
  constexpr std::int64_t kGiga = kMega * 1024;
  const double value = static_cast<double>(bytes);
  if (bytes <= kKilo) return std::to_string(bytes) + " Byte";
  if (bytes <= kMega) return FixedText(value / kKilo, 2) + " KB";
  if (bytes <= kGiga) return FixedText(value / kMega, 2) + " MB";
  return FixedText(value / kGiga, 2) + " GB";
}

// For example t = 3723456789 gives hours 1, minutes 62 % 60 = 2, seconds 3723 % 60 = 3 and
// milliseconds 456, so "01:02:03.456". Hours are not wrapped, so 100 hours or more widen the first
// field. The milliseconds are truncated, not rounded.
std::string TimeText(std::int64_t t) {
  const long long hours = t / (3600 * kSecond);
  const long long minutes = (t / (60 * kSecond)) % 60;
  const long long seconds = (t / kSecond) % 60;
  const long long milliseconds = (t % kSecond) * 1000 / kSecond;
  return Format("%.2lld:%.2lld:%.2lld.%.3lld", hours, minutes, seconds, milliseconds);
}

// Whole seconds, then six zero-padded digits of microseconds: 1500000 gives "1.500000".
std::string StartTimeText(std::int64_t t) {
  return Format("%lld.%.6lld", static_cast<long long>(t / kSecond),
                static_cast<long long>(t % kSecond));
}

// Picks the shortest form that keeps the hundredths. 29.97 gives ", 29.97 tbr" and 25 gives ", 25
// tbr". 90000 gives ", 90k tbn", because 9000000 hundredths is a multiple of 100000, while 1200
// stays ", 1200 tbn".
std::string RateText(double value, const char *label) {
  const long long hundredths = std::llround(value * 100);
  if (hundredths % 100 != 0) return ", " + FixedText(value, 2) + " " + label;
  if (hundredths % (100 * 1000) != 0) return ", " + FixedText(value, 0) + " " + label;
  return ", " + FixedText(value / 1000, 0) + "k " + label;
}

std::string TimeStampText(std::int64_t unixSeconds) {
  // `timezone` is the bias of local standard time: seconds west of UTC.
  tzset();
  const std::time_t local = static_cast<std::time_t>(unixSeconds - timezone);
  std::tm parts{};
  if (!gmtime_r(&local, &parts)) return std::string();
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// Builds "Stream #i[0xid](lang), num/den: codec description", then adds PAR/DAR, the video rates,
// the start time and the duration, in that order.
std::string TCustomAVProbe::StreamLine(int index) const {
  AVStream *stream = context_->streams[index];
  std::string line = Format("Stream #%d", index);
  // The hex id appears only when the input format flags its stream ids for display.
  if (context_->iformat && (context_->iformat->flags & AVFMT_SHOW_IDS))
    line += Format("[0x%x]", static_cast<unsigned>(stream->id));
  const std::string language = MetadataText(stream->metadata, "language");
  if (!language.empty()) line += "(" + language + ")";

  const AVRational timeBase = RepairedTimeBase(stream);
  // The repaired denominator is never 0, so neither is the divisor.
  const int divisor = static_cast<int>(ff.av_gcd(timeBase.num, timeBase.den));
  // The time base is printed reduced, so 2/50 shows as 1/25.
  line += Format(", %d/%d", timeBase.num / divisor, timeBase.den / divisor);

  AVRational codecAspect{0, 1};
  line += ": " + CodecDescription(stream, &codecAspect);

  const AVRational streamAspect = stream->sample_aspect_ratio;
  // PAR and DAR are added only when the stream sets its own sample aspect and it differs from the
  // codec's. For 720x576 at 16:15, 720*16 : 576*15 = 11520:8640 reduces to 4:3; neither term may
  // exceed kMaxRatioTerm.
  if (streamAspect.num != 0 && av_cmp_q(streamAspect, codecAspect) != 0) {
    int displayNum = 0;
    int displayDen = 0;
    ff.av_reduce(&displayNum, &displayDen,
                 static_cast<std::int64_t>(stream->codecpar->width) * streamAspect.num,
                 static_cast<std::int64_t>(stream->codecpar->height) * streamAspect.den,
                 kMaxRatioTerm);
    line = Format("%s, PAR %d:%d DAR %d:%d", line.c_str(), streamAspect.num, streamAspect.den,
                  displayNum, displayDen);
  }

  // Only video gets rates: tbr is the real frame rate, tbn the inverse of the stream time base,
  // and tbc the inverse of the codec time base.
  if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    if (IsNonZero(stream->r_frame_rate)) line += RateText(av_q2d(stream->r_frame_rate), "tbr");
    if (IsNonZero(timeBase)) line += RateText(1 / av_q2d(timeBase), "tbn");
    const AVRational codecTimeBase = ff.av_stream_get_codec_timebase(stream);
    if (IsNonZero(codecTimeBase)) line += RateText(1 / av_q2d(codecTimeBase), "tbc");
  }

  // Both times go from stream ticks to microseconds through the repaired time base. An unknown
  // start is simply left out, while an unknown duration shows "N/A".
  if (stream->start_time != AV_NOPTS_VALUE)
    line += ", StartTime: " + StartTimeText(StreamMicroseconds(stream->start_time, timeBase));
  if (stream->duration == AV_NOPTS_VALUE)
    line += ", Duration: N/A";
  else
    line += ", Duration: " + TimeText(StreamMicroseconds(stream->duration, timeBase));
  return line;
}

std::string TCustomAVProbe::InfoText() {
  // Returns an empty text when RequireFile fails.
  if (!RequireFile()) return std::string();
  std::string text;
  auto addLine = [&text](const std::string &line) { text += line + kLineEnd; };
  // Writes a stream's line and, only for a turned video picture, its rotation line right below it.
  auto addStream = [&](unsigned index) {
    addLine(StreamLine(static_cast<int>(index)));
    const std::string turn = TurnLine(context_->streams[index]);
    if (!turn.empty()) addLine(turn);
  };

  const std::string fileName = FileName();
  addLine("File Name: " + fileName);
  addLine("Format Name: " + FormatName());
  addLine("Format Long Name: " + FormatLongName());

  std::int64_t size = -1;
  // avio_size is asked only when the format does its own I/O through pb, not when it is flagged
  // AVFMT_NOFILE.
  if (context_->pb && !(context_->iformat && (context_->iformat->flags & AVFMT_NOFILE)))
    size = ff.avio_size(context_->pb);
  // A size of 0, or an error, falls back to the file system, which is asked only for a regular
  // file. Any error there leaves out the "File Size" line.
  if (size <= 0) {
    std::error_code error;
    if (std::filesystem::is_regular_file(fileName, error))
      size = static_cast<std::int64_t>(std::filesystem::file_size(fileName, error));
    if (error) size = -1;
  }
  if (size >= 0) addLine("File Size: " + SizeText(size));

  const TFileStreamInfo info = ReadFileStreamInfo();
  addLine("StartTime: " + StartTimeText(info.StartTime));
  addLine("Duration: " + TimeText(info.Duration));
  // Whole kilobits, truncated: 1499999 bits per second gives "1499 Kbps".
  addLine(info.BitRate > 0 ? Format("Bit Rate: %d Kbps", info.BitRate / 1000)
                           : std::string("Bit Rate: N/A"));
  if (info.Timestamp > 0) addLine("Time Stamp: " + TimeStampText(info.Timestamp));
  const std::pair<const char *, const std::string *> tags[] = {
      {"Title", &info.Title},         {"Author", &info.Author},
      {"Copyright", &info.Copyright}, {"Comment", &info.Comment},
      {"Album", &info.Album},         {"Genre", &info.Genre},
  };
  // Each tag gets a line only when it has a value, always in the order of the table.
  for (const auto &[label, value] : tags)
    if (!value->empty()) addLine(std::string(label) + ": " + *value);
  if (info.Year > 0) addLine(Format("Year: %d", info.Year));
  if (info.Track > 0) addLine(Format("Track: #%d", info.Track));

  // When the file has programs, only the streams the programs list are written, once per program
  // that lists them. A stream in no program is not written, and an index at or past nb_streams is
  // skipped.
  if (context_->nb_programs > 0) {
    for (unsigned p = 0; p < context_->nb_programs; ++p) {
      const AVProgram *program = context_->programs[p];
      std::string provider = MetadataText(program->metadata, "provider_name", "service_provider");
      std::string name = MetadataText(program->metadata, "name", "service_name");
      // An absent provider or name shows as "N/A", so the line always reads "Program id
      // provider@name".
      if (provider.empty()) provider = "N/A";
      if (name.empty()) name = "N/A";
      addLine(Format("Program %d %s@%s", program->id, provider.c_str(), name.c_str()));
      for (unsigned s = 0; s < program->nb_stream_indexes; ++s)
        if (program->stream_index[s] < context_->nb_streams)
          addStream(program->stream_index[s]);
    }
  } else {
    for (unsigned s = 0; s < context_->nb_streams; ++s) addStream(s);
  }
  return text;
}

}  // namespace velmora
