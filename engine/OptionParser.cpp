// The option dispatcher: every option name the engine knows, what each one
// stores in the option state, and the checks on its value.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <limits>
#include <variant>

#include "engine/CustomFFmpeg.h"
#include "engine/NumberText.h"
#include "engine/OptionTable.h"
#include "engine/OptionTexts.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"
#include "libav/LibraryCall.h"
#include "libav/LibraryLogLevel.h"
#include "libav/ProgramFolder.h"

namespace velmora {

namespace {

using S = TOptionState;

// Merges several lambdas into one callable whose call operator overloads are theirs, so a single
// std::visit can handle each alternative of a variant; the type is deduced from the lambdas given.
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Writes one option value through the member pointer held by the field's alternative; a monostate
// field stores nothing, and the value text is converted to the member's type first.
void StorePlainValue(S &state, const PlainField &field, const std::string &value) {
  // FlagField is false only for the exact text "0", so an empty value sets it true; SetField
  // ignores the value and always sets true.
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](FlagField f) { state.*f.field = value != "0"; },
                 [&](SetField f) { state.*f.field = true; },
                 [&](IntField f) { state.*f.field = TextToInt(value); },
                 [&](Int64Field f) { state.*f.field = TextToInt64(value); },
                 [&](SingleField f) { state.*f.field = TextToSingle(value); },
                 [&](TextField f) { state.*f.field = value; },
                 [&](OptionalTextField f) { state.*f.field = value; },
             },
             field);
}

// Flag and set fields need no value on a command line, so Field() marks their rows as taking none.
bool IsValueless(const PlainField &field) {
  return std::holds_alternative<FlagField>(field) || std::holds_alternative<SetField>(field);
}

using Row = TCustomFFmpeg::TOptionRow;
using Handler = TCustomFFmpeg::TOptionHandler;

// Accepted and ignored: they concern a command line, not a conversion task.
Row Ignored(std::string_view name) { return {name, TOptionKind::Ignored, false, {}, nullptr, {}}; }
// Refused with "TODO: option - <name>".
Row Refused(std::string_view name) { return {name, TOptionKind::Refused, true, {}, nullptr, {}}; }
// Whether the row takes a value follows from its field's kind: "-an" takes none, "-vframes" takes
// one.
Row Field(std::string_view name, PlainField field) {
  return {name, TOptionKind::Field, !IsValueless(field), field, nullptr, {}};
}
// The detail travels with the row into the handler, which reads it with std::get; the alternative
// given here must be the one that handler expects, or std::get throws std::bad_variant_access.
Row Handled(std::string_view name, Handler handler, OptionDetail detail = {}) {
  return {name, TOptionKind::Handler, true, {}, handler, detail};
}
// Handled options that ignore their value, written alone on a command line.
Row HandledAlone(std::string_view name, Handler handler, OptionDetail detail = {}) {
  // Same as Handled, but the row says the option takes no value, so the handler receives whatever
  // value text the caller passes and does not read it.
  return {name, TOptionKind::Handler, false, {}, handler, detail};
}

// The leading decimal integer of a matrix item, as atoi reads it (0 when
// there is none), clamped to the int range.
int LeadingInteger(const char *text) {
  // strtol gives LONG_MAX or LONG_MIN on overflow; clamping keeps the result inside int, and text
  // with no leading digits yields 0.
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Microseconds to whole seconds, rounded to the nearest, ties to even.
std::int64_t RoundToSeconds(std::int64_t microseconds) {
  // Splits into whole seconds and a remainder; C++ division truncates toward zero, so a negative
  // input first gives a negative remainder.
  constexpr std::int64_t kSecond = 1000000;
  std::int64_t seconds = microseconds / kSecond;
  std::int64_t rest = microseconds % kSecond;
  // Moves a negative remainder into [0, 1 s) by borrowing one second: -1500000 becomes seconds -2,
  // rest 500000.
  if (rest < 0) {
    rest += kSecond;
    --seconds;
  }
  // Rounds up past half, and on an exact half only when that makes the result even: 2500000 stays
  // 2, 3500000 becomes 4, and -1500000 stays -2.
  if (rest > kSecond / 2 || (rest == kSecond / 2 && (seconds & 1) != 0)) ++seconds;
  return seconds;
}

// OptCrop picks this text or the next by whether the band is vertical (top, bottom) or horizontal
// (left, right).
const char *const kVerticalCropError =
    "Vertical crop dimensions are outside the range of the original image.\n"
    "Remember to crop first and scale second.";
const char *const kHorizontalCropError =
    "Horizontal crop dimensions are outside the range of the original image.\n"
    "Remember to crop first and scale second.";

}  // namespace

// The table is a function-local static, built once on the first call and shared by every engine;
// each option name maps to one row describing how its value is stored.
std::span<const TCustomFFmpeg::TOptionRow> TCustomFFmpeg::OptionTable() {
  using T = TCustomFFmpeg;
  // Row order matters only for lookup: FindOption returns the first row whose name matches.
  static const Row kRows[] = {
      Ignored("L"),
      Ignored("h"),
      Ignored("version"),
      Ignored("formats"),
      Ignored("i"),
      Ignored("y"),
      Ignored("benchmark"),
      Ignored("apre"),
      Ignored("vpre"),
      Ignored("spre"),
      // The engine always runs its codecs with one thread.
      Refused("threads"),
      Field("dump", FlagField{&S::packetDump}),
      Field("hex", FlagField{&S::hexDump}),
      Field("re", FlagField{&S::rateEmulation}),
      Field("loop_input", FlagField{&S::loopInput}),
      Field("shortest", FlagField{&S::shortest}),
      Field("exact_duration", FlagField{&S::exactDuration}),
      Field("autorotate", FlagField{&S::autorotate}),
      Field("fail_undecodable", FlagField{&S::failUndecodable}),
      Field("standard_colours", FlagField{&S::standardColours}),
      Field("join", FlagField{&S::join}),
      Field("intra", FlagField{&S::intraOnly}),
      Field("vn", FlagField{&S::videoDisable}),
      Field("sameq", FlagField{&S::sameQuality}),
      Field("deinterlace", FlagField{&S::deinterlace}),
      Field("psnr", FlagField{&S::doPsnr}),
      Field("qphist", FlagField{&S::qpHistogram}),
      Field("force_fps", FlagField{&S::forceFps}),
      Field("an", FlagField{&S::audioDisable}),
      Field("sn", FlagField{&S::subtitleDisable}),
      Field("isync", FlagField{&S::inputSync}),
      Field("copyts", SetField{&S::copyTimestamps}),
      Field("xerror", SetField{&S::exitOnError}),
      Field("dframes", IntField{&S::dataFrames}),
      Field("vframes", IntField{&S::videoFrames}),
      Field("aframes", IntField{&S::audioFrames}),
      Field("loop_output", IntField{&S::loopOutput}),
      Field("vsync", IntField{&S::videoSync}),
      Field("async", IntField{&S::audioSync}),
      Field("vglobal", IntField{&S::videoGlobalHeader}),
      Field("programid", IntField{&S::programId}),
      Field("copyinkf", IntField{&S::copyInitialNonKeyframes}),
      Field("vdt", IntField{&S::videoDiscard}),
      Field("top", IntField{&S::topFieldFirst}),
      Field("dc", IntField{&S::intraDcPrecision}),
      Field("vol", IntField{&S::audioVolume}),
      Field("me_threshold", IntField{&S::meThreshold}),
      Field("vc", IntField{&S::videoChannel}),
      Field("fs", Int64Field{&S::limitFileSize}),
      Field("adrift_threshold", SingleField{&S::audioDriftThreshold}),
      Field("dts_delta_threshold", SingleField{&S::dtsDeltaThreshold}),
      Field("aq", SingleField{&S::audioQScale}),
      Field("muxdelay", SingleField{&S::muxMaxDelay}),
      Field("muxpreload", SingleField{&S::muxPreload}),
      Field("passlogfile", TextField{&S::passLogFileName}),
      Field("alang", TextField{&S::audioLanguage}),
      Field("slang", TextField{&S::subtitleLanguage}),
      Field("rc_override", OptionalTextField{&S::rcOverride}),
      Field("tvstd", OptionalTextField{&S::videoStandard}),
      Field("vstats_file", OptionalTextField{&S::vstatsFileName}),
      Handled("f", &T::OptFormat),
      Handled("map", &T::OptMap),
      Handled("map_meta_data", &T::OptMapMetadata),
      Handled("t", &T::OptRecordingTime),
      Handled("ss", &T::OptStartTime),
      Handled("itsoffset", &T::OptInputTsOffset),
      Handled("join_pad", &T::OptJoinPad),
      Handled("join_duration", &T::OptJoinDuration),
      Handled("timestamp", &T::OptTimestamp),
      Handled("itsscale", &T::OptInputTsScale),
      Handled("metadata", &T::OptMetadata),
      Handled("chapter", &T::OptChapter),
      Handled("v", &T::OptVerbose),
      Handled("ar", &T::OptAudioRateOrChannels, IntField{&S::audioSampleRate}),
      Handled("ac", &T::OptAudioRateOrChannels, IntField{&S::audioChannels}),
      Handled("target", &T::OptTarget),
      Handled("b", &T::OptBitrate, MediaOption{AVMEDIA_TYPE_VIDEO}),
      Handled("vb", &T::OptBitrate, MediaOption{AVMEDIA_TYPE_VIDEO}),
      Handled("ab", &T::OptBitrate, MediaOption{AVMEDIA_TYPE_AUDIO}),
      Handled("r", &T::OptFrameRate),
      Handled("s", &T::OptFrameSize),
      Handled("aspect", &T::OptAspect),
      Handled("pix_fmt", &T::OptPixelFormat),
      Handled("sample_fmt", &T::OptSampleFormat),
      Handled("qscale", &T::OptQScale),
      Handled("croptop", &T::OptCrop, BandOption{"Top", &S::cropTop, true}),
      Handled("cropbottom", &T::OptCrop, BandOption{"Bottom", &S::cropBottom, true}),
      Handled("cropleft", &T::OptCrop, BandOption{"Left", &S::cropLeft, false}),
      Handled("cropright", &T::OptCrop, BandOption{"Right", &S::cropRight, false}),
      Handled("padtop", &T::OptPad, BandOption{"Top", &S::padTop, true}),
      Handled("padbottom", &T::OptPad, BandOption{"Bottom", &S::padBottom, true}),
      Handled("padleft", &T::OptPad, BandOption{"Left", &S::padLeft, false}),
      Handled("padright", &T::OptPad, BandOption{"Right", &S::padRight, false}),
      Handled("padcolor", &T::OptPadColor),
      Handled("vcodec", &T::OptCodec, CodecOption{&S::videoCodecName, &S::videoStreamCopy}),
      Handled("acodec", &T::OptCodec, CodecOption{&S::audioCodecName, &S::audioStreamCopy}),
      Handled("scodec", &T::OptCodec, CodecOption{&S::subtitleCodecName, &S::subtitleStreamCopy}),
      Handled("vtag", &T::OptCodecTag,
              TagOption{&S::videoCodecTag, "video tag parameter must be 4 chars"}),
      Handled("atag", &T::OptCodecTag,
              TagOption{&S::audioCodecTag, "audio tag parameter must be 4 chars"}),
      Handled("vfilters", &T::OptVideoFilters),
      Handled("intra_matrix", &T::OptMatrix, MatrixOption{&S::intraMatrix}),
      Handled("inter_matrix", &T::OptMatrix, MatrixOption{&S::interMatrix}),
      Handled("pass", &T::OptPass),
      HandledAlone("vstats", &T::OptVstats),
      Handled("vhook", &T::OptFrameHook),
      HandledAlone("newvideo", &T::OptNewStream, NewStreamOption{&T::NewVideoStream}),
      HandledAlone("newaudio", &T::OptNewStream, NewStreamOption{&T::NewAudioStream}),
      HandledAlone("newsubtitle", &T::OptNewStream, NewStreamOption{&T::NewSubtitleStream}),
      Handled("absf", &T::OptBitstreamFilter, FilterChainOption{&S::audioBitstreamFilters}),
      Handled("vbsf", &T::OptBitstreamFilter, FilterChainOption{&S::videoBitstreamFilters}),
      Handled("sbsf", &T::OptBitstreamFilter, FilterChainOption{&S::subtitleBitstreamFilters}),
  };
  // The array decays into a span covering all its rows.
  return kRows;
}

// A linear scan through the table; names are compared exactly, with no prefix or case folding.
const TCustomFFmpeg::TOptionRow *TCustomFFmpeg::FindOption(std::string_view name) {
  for (const TOptionRow &row : OptionTable())
    if (row.name == name) return &row;
  // An unknown name; callers treat it as a possible library option.
  return nullptr;
}

// Unknown names are assumed to take a value, since they are passed on as library options that all
// take one.
bool TCustomFFmpeg::OptionTakesValue(const std::string &name) {
  const TOptionRow *row = FindOption(name);
  return row ? row->takesValue : true;
}

// Dispatches one option by its row: ignored rows only log, refused rows throw, field rows store
// directly, handler rows call their member function with the row so it can read its detail.
void TCustomFFmpeg::SetOption(const std::string &name, const std::string &value) {
  const TOptionRow *row = FindOption(name);
  // Names the engine does not know may still be options of the library.
  if (!row) {
    // Any failure or result of the library-option path is left to SetGenericOption.
    SetGenericOption(name, value);
    return;
  }
  // Every TOptionKind has a case that returns or throws, so nothing runs after the switch.
  switch (row->kind) {
    case TOptionKind::Ignored:
      Log(1, "Do nothing: option - " + name);
      return;
    case TOptionKind::Refused:
      throw FFmpegException("TODO: option - " + name);
    case TOptionKind::Field:
      StorePlainValue(options_, row->field, value);
      return;
    case TOptionKind::Handler:
      (this->*row->handler)(*row, value);
      return;
  }
}

// Returns every option to its default and forgets the library options and private format and codec
// options gathered so far.
void TCustomFFmpeg::ResetOptions() {
  options_ = TOptionState{};
  genericOptionNames_.clear();
  privateFormatOptions_.clear();
  privateCodecOptions_.clear();
}

// Every format lookup goes through here, so "pgmyuv" becomes "image2" wherever it is named, with
// the compatibility flag set for later use.
std::string TCustomFFmpeg::TakeFormatName(const std::string &name) {
  if (name != "pgmyuv") return name;
  Log(1, "pgmyuv format is deprecated, use image2");
  options_.pgmyuvCompatibility = true;
  return "image2";
}

// "-f" sets both directions; a name known only as an input or only as an output format still
// succeeds, leaving the other forced format null.
void TCustomFFmpeg::OptFormat(const TOptionRow &, const std::string &value) {
  const std::string formatName = TakeFormatName(value);
  // Both lookups use the name after the pgmyuv translation, while the error text shows the value
  // as the user gave it.
  options_.forcedInputFormat = Required(ff.av_find_input_format)(formatName.c_str());
  options_.forcedOutputFormat = Required(ff.av_guess_format)(formatName.c_str(), nullptr, nullptr);
  if (!options_.forcedInputFormat && !options_.forcedOutputFormat)
    throw FFmpegException("Unknown input or output format: " + value);
}

// An empty name leaves the forced input format as it was.
void TCustomFFmpeg::SetInputFormat(const std::string &name) {
  if (name.empty()) return;
  const std::string formatName = TakeFormatName(name);
  options_.forcedInputFormat = Required(ff.av_find_input_format)(formatName.c_str());
  if (!options_.forcedInputFormat) throw FFmpegException("Unknown input format: " + name);
}

// An empty name leaves the forced output format as it was.
void TCustomFFmpeg::SetOutputFormat(const std::string &name) {
  if (name.empty()) return;
  const std::string formatName = TakeFormatName(name);
  options_.forcedOutputFormat = Required(ff.av_guess_format)(formatName.c_str(), nullptr, nullptr);
  if (!options_.forcedOutputFormat) throw FFmpegException("Unknown output format: " + name);
}

// file.stream[:syncfile.syncstream]: each number is followed by one
// separator character of any kind.
void TCustomFFmpeg::OptMap(const TOptionRow &, const std::string &value) {
  // The limit is checked before parsing, so the map that would exceed it is refused whole.
  if (options_.streamMaps.size() >= static_cast<std::size_t>(kMaxStreamMaps))
    throw FFmpegException("Too many stream maps (at most " + std::to_string(kMaxStreamMaps) + ")");
  StreamMap map;
  const char *p = value.c_str();
  // p moves past each number read; "0:1" gives file 0, stream 1.
  map.fileIndex = ReadCInteger(p, &p);
  // Skips exactly one separator character, whatever it is, only if text remains.
  if (*p) ++p;
  map.streamIndex = ReadCInteger(p, &p);
  // Text after the stream number means a sync pair follows, as in "0:1:1:0".
  if (*p) {
    ++p;
    map.syncFileIndex = ReadCInteger(p, &p);
    if (*p) ++p;
    map.syncStreamIndex = ReadCInteger(p, &p);
  } else {
    // Without a sync pair the stream syncs to itself.
    map.syncFileIndex = map.fileIndex;
    map.syncStreamIndex = map.streamIndex;
  }
  options_.streamMaps.push_back(map);
}

// outfile:infile
void TCustomFFmpeg::OptMapMetadata(const TOptionRow &, const std::string &value) {
  // The limit is checked before parsing, so the extra map is refused whole.
  if (options_.metadataMaps.size() >= static_cast<std::size_t>(kMaxMetadataMaps))
    throw FFmpegException("Too many metadata maps (at most " + std::to_string(kMaxMetadataMaps) +
                          ")");
  MetadataMap map;
  const char *p = value.c_str();
  // "1:0" maps the metadata of input file 0 into output file 1; a value with no separator leaves
  // the input number to whatever ReadCInteger reads from the empty rest.
  map.outputFile = ReadCInteger(p, &p);
  if (*p) ++p;
  map.inputFile = ReadCInteger(p, &p);
  options_.metadataMaps.push_back(map);
}

// The option's own name is passed so parse errors can name it.
void TCustomFFmpeg::OptRecordingTime(const TOptionRow &row, const std::string &value) {
  const std::int64_t duration = ParseTimeValue(std::string(row.name), value, true);
  // A duration of zero or below leaves any earlier -t in place.
  if (duration <= 0) return;
  options_.recordingTime = duration;
  // Kept in units one thousand times coarser than recordingTime, clamped so a huge duration fits
  // an int.
  options_.totalOutputDuration = static_cast<int>(std::min<std::int64_t>(duration / 1000, INT_MAX));
}

void TCustomFFmpeg::OptStartTime(const TOptionRow &row, const std::string &value) {
  options_.startTime = ParseTimeValue(std::string(row.name), value, true);
}

void TCustomFFmpeg::OptInputTsOffset(const TOptionRow &row, const std::string &value) {
  options_.inputTsOffset = ParseTimeValue(std::string(row.name), value, true);
}

// top:bottom:left:right, each even and not negative.
void TCustomFFmpeg::OptJoinPad(const TOptionRow &row, const std::string &value) {
  // Parsed into a local array first, so a bad value throws and leaves the stored bands untouched.
  std::array<int, 4> bands{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    // The first three items end at the next ':', the fourth takes the rest of the text, so
    // "8:8:0:0:4" fails on its fourth item "0:4".
    const std::size_t end = i + 1 < bands.size() ? value.find(':', at) : value.size();
    // When no ':' is found, the substring runs to the end only so that the check below can refuse
    // it.
    const std::string item = value.substr(at, end == std::string::npos ? end : end - at);
    char *rest = nullptr;
    const long band = std::strtol(item.c_str(), &rest, 10);
    // Refuses a missing separator, an empty item, trailing non-digits, a negative, odd or too
    // large band; "8:8:16:16" passes, "8:8:15:16" fails.
    if (end == std::string::npos || item.empty() || *rest || band < 0 || band > 65536 || band % 2)
      throw FFmpegException("Invalid -" + std::string(row.name) + " value '" + value +
                            "': four even band sizes top:bottom:left:right are expected");
    bands[i] = static_cast<int>(band);
    // Skips the ':' so the next item starts after it.
    at = end + 1;
  }
  options_.joinPad = bands;
  options_.joinPadSet = true;
}

void TCustomFFmpeg::OptJoinDuration(const TOptionRow &row, const std::string &value) {
  options_.joinDuration = ParseTimeValue(std::string(row.name), value, true);
}

void TCustomFFmpeg::OptTimestamp(const TOptionRow &row, const std::string &value) {
  // The parsed time is rounded to whole seconds, ties to even, before it is stored.
  options_.recordingTimestamp = RoundToSeconds(ParseTimeValue(std::string(row.name), value, false));
}

// stream:scale for the input file that will be opened next.
void TCustomFFmpeg::OptInputTsScale(const TOptionRow &, const std::string &value) {
  // "1:0.5" sets scale 0.5 for stream 1 of the next input.
  const char *p = value.c_str();
  const int stream = ReadCInteger(p, &p);
  if (*p) ++p;
  const double scale = ReadCDouble(p, &p);
  if (stream < 0 || stream >= kMaxStreamsPerInput)
    throw FFmpegException("stream index over MAX_STREAMS(" + std::to_string(kMaxStreamsPerInput) +
                          ")");
  // inputFileCount_ names the input that will be opened next, so the scale applies to that file
  // only.
  if (inputFileCount_ >= kMaxInputFiles)
    throw FFmpegException("Too many input files for -itsscale (at most " +
                          std::to_string(kMaxInputFiles) + ")");
  options_.inputTsScale[inputFileCount_][stream] = scale;
}

void TCustomFFmpeg::OptMetadata(const TOptionRow &, const std::string &value) {
  // Splits at the first '=', so "a=b=c" stores key "a" with value "b=c"; a value without '=' is
  // refused.
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos) throw FFmpegException("Missing =");
  options_.metadata.emplace_back(value.substr(0, equals), value.substr(equals + 1));
}

// START|END|TITLE: a chapter of the next output from START to END (each a
// duration as -t takes it), titled with the rest of the value.
void TCustomFFmpeg::OptChapter(const TOptionRow &, const std::string &value) {
  // The title is everything after the second '|', so it may itself contain '|'.
  const std::size_t first = value.find('|');
  const std::size_t second = first == std::string::npos ? first : value.find('|', first + 1);
  const auto refuse = [&] {
    throw FFmpegException("Invalid chapter value (START|END|TITLE): " + value);
  };
  // Fewer than two '|' characters cannot hold START, END and TITLE.
  if (second == std::string::npos) refuse();
  ChapterMark mark;
  // A parse failure of either time is turned into the chapter's own error text.
  try {
    mark.start = ParseTimeValue("chapter", value.substr(0, first), true);
    mark.end = ParseTimeValue("chapter", value.substr(first + 1, second - first - 1), true);
  } catch (const FFmpegException &) {
    refuse();
  }
  // A chapter must not start before 0 or end before it starts; START equal to END is taken.
  if (mark.start < 0 || mark.end < mark.start) refuse();
  mark.title = value.substr(second + 1);
  options_.chapters.push_back(std::move(mark));
}

void TCustomFFmpeg::OptVerbose(const TOptionRow &, const std::string &value) {
  // Stores the level and passes it to the library's logging at once.
  options_.verbose = TextToInt(value);
  SetLibraryLogLevel(options_.verbose);
}

// -ar and -ac keep their value unless the new one is above 0.
void TCustomFFmpeg::OptAudioRateOrChannels(const TOptionRow &row, const std::string &value) {
  // A value of zero or below, or one that converts to such, keeps the earlier rate or channel
  // count.
  const int number = TextToInt(value);
  if (number <= 0) return;
  // The row's detail names which member, sample rate or channels, receives the number.
  options_.*std::get<IntField>(row.detail).field = number;
}

// [pal-|ntsc-|film-]type; without a norm prefix the norm is chosen from the
// frame rate or the inputs, with NTSC when neither decides.
void TCustomFFmpeg::OptTarget(const TOptionRow &, const std::string &value) {
  // Only a prefix followed by '-' counts as a norm: "pal-dvd" gives type "dvd" with norm "pal".
  static const std::string kNorms[] = {"pal", "ntsc", "film"};
  for (const std::string &norm : kNorms) {
    // rfind at position 0 is a starts-with test.
    if (value.rfind(norm + "-", 0) == 0) {
      ApplyTarget(value.substr(norm.size() + 1), norm, "ntsc");
      return;
    }
  }
  // The whole value is the type, and the norm is decided later by ApplyTarget.
  ApplyTarget(value, "auto", "ntsc");
}

// Bit rates are bits per second; a small number is most likely meant as
// kbit/s, which the user is warned about.
void TCustomFFmpeg::OptBitrate(const TOptionRow &row, const std::string &value) {
  // Stored as a library option; no warning is checked when that store fails or nobody listens to
  // the log.
  if (!SetGenericOption(std::string(row.name), value) || !OnLog) return;
  // The row's detail says whose template to check, so -b and -vb read the video template and -ab
  // the audio one.
  AVCodecContext *templ = CodecTemplate(std::get<MediaOption>(row.detail).type);
  std::int64_t bitRate = 0;
  // Reads back the stored rate: "-b 500" warns, "-b 500000" does not.
  if (templ && ff.av_opt_get_int(templ, "b", 0, &bitRate) >= 0 && bitRate < 1000)
    Log(1,
        "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not "
        "kbits/s");
}

void TCustomFFmpeg::OptFrameRate(const TOptionRow &, const std::string &value) {
  // An empty value keeps the frame rate set so far.
  if (value.empty()) return;
  AVRational rate{0, 0};
  if (Required(ff.av_parse_video_rate)(&rate, value.c_str()) < 0)
    throw FFmpegException("Incorrect frame rate");
  options_.frameRate = rate;
}

// Width and height are parsed as a size text such as "640x480" or a named size.
void TCustomFFmpeg::OptFrameSize(const TOptionRow &, const std::string &value) {
  int width = 0;
  int height = 0;
  if (Required(ff.av_parse_video_size)(&width, &height, value.c_str()) < 0)
    throw FFmpegException("Incorrect frame size");
  options_.frameWidth = width;
  options_.frameHeight = height;
  // Both sides must be even; "641x480" is refused.
  if (width % 2 != 0 || height % 2 != 0)
    throw FFmpegException("Frame size must be a multiple of 2");
}

// w:h with integer sides, or a decimal number. A ratio that is not positive
// is refused (a negative one is as meaningless as 0).
void TCustomFFmpeg::OptAspect(const TOptionRow &, const std::string &value) {
  double ratio = 0;
  // A colon means a w:h pair; otherwise the whole text is read as a decimal number.
  const std::size_t colon = value.find(':');
  if (colon != std::string::npos) {
    int width = 0;
    int height = 0;
    // A side that does not read as an integer counts as 0, which makes the ratio 0 and so refused.
    if (!TryTextToInt(std::string_view(value).substr(0, colon), width)) width = 0;
    if (!TryTextToInt(std::string_view(value).substr(colon + 1), height)) height = 0;
    // "16:9" gives about 1.778; a height of 0 or below gives 0 and is refused.
    ratio = height > 0 ? static_cast<double>(width) / height : 0.0;
  } else if (!TryTextToFloat(value, ratio)) {
    ratio = 0;
  }
  // Refuses NaN, zero or negative ratios, values beyond float range, and positive values so small
  // they become 0 as a float.
  if (!(ratio > 0) || ratio > std::numeric_limits<float>::max() || static_cast<float>(ratio) == 0)
    throw FFmpegException("Incorrect aspect ratio specification.");
  options_.frameAspectRatio = static_cast<float>(ratio);
}

// "list" logs the library's table of pixel formats (a header line, then one
// line per format); any other value is a format name.
void TCustomFFmpeg::OptPixelFormat(const TOptionRow &, const std::string &value) {
  // Any value other than "list" is looked up as a pixel format name.
  if (value != "list") {
    options_.pixelFormat = Required(ff.av_get_pix_fmt)(value.c_str());
    return;
  }
  // With no log listener there is nowhere to show the list.
  if (!OnLog) return;
  char line[256];
  // Starts at -1 so the first call yields the header line before the formats.
  for (int format = -1; format < AV_PIX_FMT_NB; ++format) {
    // The running library may know fewer formats than its headers.
    if (format >= 0 && !Required(ff.av_pix_fmt_desc_get)(static_cast<AVPixelFormat>(format))) break;
    // Each line is trimmed before it is logged.
    Required(ff.av_get_pix_fmt_string)(line, sizeof line, static_cast<AVPixelFormat>(format));
    Log(1, TrimText(line));
  }
}

// Same shape as OptPixelFormat: "list" shows the table, anything else names a sample format.
void TCustomFFmpeg::OptSampleFormat(const TOptionRow &, const std::string &value) {
  if (value != "list") {
    options_.sampleFormat = Required(ff.av_get_sample_fmt)(value.c_str());
    return;
  }
  if (!OnLog) return;
  char line[256];
  // Starts at -1 for the header line and stops at the first format for which no line is produced.
  for (int format = -1; format < AV_SAMPLE_FMT_NB; ++format) {
    if (!Required(ff.av_get_sample_fmt_string)(line, sizeof line,
                                               static_cast<AVSampleFormat>(format)))
      break;
    Log(1, TrimText(line));
  }
}

void TCustomFFmpeg::OptQScale(const TOptionRow &, const std::string &value) {
  const float quantiser = TextToSingle(value);
  // Written as a negation so that NaN is refused too; 255 itself is accepted.
  if (!(quantiser > 0.0f && quantiser <= 255.0f))
    throw FFmpegException("qscale must be > 0.0 and <= 255");
  options_.videoQScale = quantiser;
}

// A crop band is taken away from the frame size set so far, so -s must come
// first.
void TCustomFFmpeg::OptCrop(const TOptionRow &row, const std::string &value) {
  // The row's detail says which side, which member holds the band and whether it cuts height or
  // width.
  const BandOption &crop = std::get<BandOption>(row.detail);
  const int size = TextToInt(value);
  // A negative size is ignored and leaves everything unchanged.
  if (size < 0) return;
  if (size % 2 != 0)
    throw FFmpegException(std::string(crop.side) + " crop size must be a multiple of 2");
  // A reference, so the crop shrinks the stored frame size itself.
  int &extent = crop.vertical ? options_.frameHeight : options_.frameWidth;
  // The band must leave at least one line: with a height of 480, -croptop 480 fails and -croptop
  // 16 leaves 464.
  if (size >= extent)
    throw FFmpegException(crop.vertical ? kVerticalCropError : kHorizontalCropError);
  options_.*crop.band = size;
  extent -= size;
}

// Like OptCrop, except a pad band does not change the stored frame size.
void TCustomFFmpeg::OptPad(const TOptionRow &row, const std::string &value) {
  const BandOption &pad = std::get<BandOption>(row.detail);
  const int size = TextToInt(value);
  // A negative size is ignored and keeps the earlier band.
  if (size < 0) return;
  if (size % 2 != 0)
    throw FFmpegException(std::string(pad.side) + " pad size must be a multiple of 2");
  options_.*pad.band = size;
}

// The colour is 0x00BBGGRR; it becomes full-range BT.601 Y, U, V in 10-bit
// fixed point.
void TCustomFFmpeg::OptPadColor(const TOptionRow &, const std::string &value) {
  // Red is in the lowest byte, blue in the third.
  const int colour = TextToInt(value);
  const int r = colour & 0xFF;
  const int g = (colour >> 8) & 0xFF;
  const int b = (colour >> 16) & 0xFF;
  // The +512 rounds the 10-bit fixed-point sum to the nearest; white (all 255) gives Y 255.
  options_.padColor[0] = ((307 * r + 602 * g + 117 * b + 512) >> 10) & 0xFF;
  // The chroma rows add 511 before shifting and then 128 for the offset; white gives U 128 and V
  // 128, and the mask keeps each in one byte.
  options_.padColor[1] = (((-173 * r - 340 * g + 512 * b + 511) >> 10) + 128) & 0xFF;
  options_.padColor[2] = (((512 * r - 429 * g - 84 * b + 511) >> 10) + 128) & 0xFF;
}

void TCustomFFmpeg::OptCodec(const TOptionRow &row, const std::string &value) {
  const CodecOption &codec = std::get<CodecOption>(row.detail);
  // "copy" sets stream copy and leaves any codec name set earlier as it was.
  if (value == "copy")
    options_.*codec.streamCopy = true;
  else
    options_.*codec.codecName = value;
}

// Four characters, the first in the lowest byte.
void TCustomFFmpeg::OptCodecTag(const TOptionRow &row, const std::string &value) {
  // An empty value keeps the earlier tag.
  if (value.empty()) return;
  const TagOption &tag = std::get<TagOption>(row.detail);
  if (value.size() != 4) throw FFmpegException(tag.lengthError);
  std::uint32_t code = 0;
  // Reading from the last character down puts the first in the lowest byte: "abcd" becomes 'd' <<
  // 24 | 'c' << 16 | 'b' << 8 | 'a'.
  for (int i = 3; i >= 0; --i) code = (code << 8) | static_cast<unsigned char>(value[i]);
  options_.*tag.tag = code;
}

void TCustomFFmpeg::OptVideoFilters(const TOptionRow &, const std::string &value) {
  // An empty value keeps the filters set earlier.
  if (!value.empty()) options_.videoFilters = value;
}

// 64 comma-separated coefficients; text after the 64th is ignored. A text
// with fewer is refused and the table is left as it was.
void TCustomFFmpeg::OptMatrix(const TOptionRow &row, const std::string &value) {
  // Filled locally and stored only after all coefficients are read, so a refused text leaves the
  // table as it was.
  QuantMatrix matrix{};
  const char *p = value.c_str();
  for (int i = 0; i < static_cast<int>(matrix.size()); ++i) {
    // Each coefficient is the item's leading integer, narrowed to 16 bits.
    matrix[i] = static_cast<std::uint16_t>(LeadingInteger(p));
    // Stops after the 64th coefficient without looking for another comma, so whatever follows is
    // ignored.
    if (i == static_cast<int>(matrix.size()) - 1) break;
    p = std::strchr(p, ',');
    // The error names the index of the last coefficient read before the missing comma.
    if (!p)
      throw FFmpegException("Syntax error in matrix \"" + value + "\" at coeff " +
                            std::to_string(i));
    ++p;
  }
  options_.*std::get<MatrixOption>(row.detail).matrix = matrix;
}

void TCustomFFmpeg::OptPass(const TOptionRow &, const std::string &value) {
  const int pass = TextToInt(value);
  // Only the values 1 and 2 are taken; other text converts to a number that is refused.
  if (pass != 1 && pass != 2) throw FFmpegException("pass number can be only 1 or 2");
  options_.pass = pass;
}

// The statistics file goes into the program folder, named by the time of day.
void TCustomFFmpeg::OptVstats(const TOptionRow &, const std::string &) {
  // The log file name comes from the local time of day: at 14:23:05 it is vstats_142305.log in the
  // program folder.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H%M%S", &local);
  options_.vstatsFileName = ProgramFolder() + "/vstats_" + clock + ".log";
}

std::vector<std::string> TCustomFFmpeg::SplitHookWords(const std::string &value) {
  // If the text holds any '|', words are split only at '|', so a word may contain spaces;
  // otherwise at spaces.
  const char separator = value.find('|') != std::string::npos ? '|' : ' ';
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < value.size()) {
    std::size_t end = value.find(separator, start);
    if (end == std::string::npos) end = value.size();
    // Empty words from repeated separators are skipped: "a||b" gives {"a", "b"}.
    if (end > start) words.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The hook module takes at most 63 arguments; a longer list is refused like
// any hook the frame hook list does not take.
void TCustomFFmpeg::OptFrameHook(const TOptionRow &, const std::string &value) {
  const std::vector<std::string> words = SplitHookWords(value);
  // A word list over the limit is refused before it reaches AddFrameHook, with the same error as a
  // hook that AddFrameHook rejects.
  if (words.size() > static_cast<std::size_t>(kMaxHookWords) || AddFrameHook(words) != 0)
    throw FFmpegException("Failed to add video hook function: " + value);
  options_.usingFrameHooks = true;
}

// -newvideo, -newaudio, -newsubtitle add a stream to the last output file.
void TCustomFFmpeg::OptNewStream(const TOptionRow &row, const std::string &) {
  // The new stream is added to the last output file, so at least one must already exist.
  if (outputFileCount_ <= 0) throw FFmpegException("At least one output file must be specified");
  (this->*std::get<NewStreamOption>(row.detail).add)(LastOutputFile());
}

// name[=arguments]; only the name is checked here: the filter context needs
// the parameters of the stream it will filter.
void TCustomFFmpeg::OptBitstreamFilter(const TOptionRow &row, const std::string &value) {
  // An empty value, or one with no name before '=', is ignored without error.
  if (value.empty() || value.front() == '=') return;
  // Only the text before the first '=' is the filter name; with no '=' the whole value is the
  // name.
  const std::string filterName = value.substr(0, value.find('='));
  // Unknown names are refused now; the arguments are kept unchecked until the filter is set up.
  if (!Required(ff.av_bsf_get_by_name)(filterName.c_str()))
    throw FFmpegException("Unknown bitstream filter " + TrimText(value));
  (options_.*std::get<FilterChainOption>(row.detail).chain).push_back({filterName, value});
}

}  // namespace velmora
