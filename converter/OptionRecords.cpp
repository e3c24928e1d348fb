/*
 * Turns the input and output records into settings on a task, before its input is opened or its
 * output created. Input fields are applied one by one. Output fields go through kOutputFields, a
 * table of condition and action pairs walked in order, after the -target preset and the first pass
 * of ExtraOptions. ExtraOptions text is split into name=value lines and applied in two passes,
 * divided by whether the name adds a stream. Hook range text becomes microsecond pairs, and the
 * time and colour helpers turn record values into engine values.
 */
#include "converter/OptionRecords.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <string_view>
#include <vector>

#include "converter/FFmpegTask.h"
#include "engine/NumberText.h"

namespace velmora {

namespace {

using O = TOutputOptions;

// Days from 1899-12-30 (day 0 of a TDateTime) to 1970-01-01.
constexpr double kUnixEpochDay = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

// Options that add a stream to the output file, so they can only run once
// that file exists.
bool AddsStream(std::string_view name) {
  return name == "newvideo" || name == "newaudio" || name == "newsubtitle";
}

void Generic(TFFmpeg &task, const char *name, long long value) {
  // A name the library does not know is dropped there without an error.
  task.SetGenericOption(name, std::to_string(value));
}

// One field of the output record: when it applies, and what it becomes.
struct OutputField {
  // Captureless lambdas in kOutputFields convert to these plain function pointers: applies reads
  // only the record, and apply writes the task.
  bool (*applies)(const O &);
  void (*apply)(TFFmpeg &, const O &);
};

// Fields paired with Always are written even when the record holds its default (false, empty or
// 0), so that default replaces whatever the task held before.
bool Always(const O &) { return true; }

// Metadata fields, each with its own condition.
void ApplyMetadata(TFFmpeg &task, const TStreamInfo &info) {
  TOptionState &state = task.Options();
  // Timestamp 0 stamps the current time, and a positive value is converted from local time. A
  // negative value, such as the default -1.0, leaves recordingTimestamp as it was.
  if (info.Timestamp == 0)
    state.recordingTimestamp = static_cast<std::int64_t>(std::time(nullptr));
  else if (info.Timestamp > 0)
    state.recordingTimestamp = DateTimeToUnixSeconds(info.Timestamp);
  // Entries are appended, not replaced: applying the same record twice gives each key twice.
  if (info.Year > 0) state.metadata.emplace_back("year", std::to_string(info.Year));
  if (info.Track > 0) state.metadata.emplace_back("track", std::to_string(info.Track));
  // Pointers into the record avoid copying the strings, and this order fixes the order in which
  // the text entries are appended after year and track.
  const std::pair<const char *, const std::string *> texts[] = {
      {"title", &info.Title},         {"author", &info.Author}, {"copyright", &info.Copyright},
      {"comment", &info.Comment},     {"album", &info.Album},   {"genre", &info.Genre},
  };
  for (const auto &[key, value] : texts)
    if (!value->empty()) state.metadata.emplace_back(key, *value);
}

// In this order: FrameSize comes before the crop bands, which are checked
// against and taken from the size it set, and each microsecond time comes
// after its millisecond twin so that it wins.
const OutputField kOutputFields[] = {
    {[](const O &o) { return !o.FileFormat.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOutputFormat(o.FileFormat); }},
    {[](const O &o) { return o.PacketSize > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "packetsize", o.PacketSize); }},
    {[](const O &o) { return o.MuxRate > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "muxrate", o.MuxRate); }},
    {[](const O &o) { return o.MuxDelay > 0; },
     [](TFFmpeg &t, const O &o) { t.Options().muxMaxDelay = o.MuxDelay; }},
    {[](const O &o) { return o.MuxPreload > 0; },
     [](TFFmpeg &t, const O &o) { t.Options().muxPreload = o.MuxPreload; }},
    {[](const O &o) { return !o.AudioCodec.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOption("acodec", o.AudioCodec); }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().audioDisable = o.DisableAudio; }},
    {[](const O &o) { return o.AudioVolume >= 0; },
     [](TFFmpeg &t, const O &o) { t.Options().audioVolume = o.AudioVolume; }},
    {[](const O &o) { return o.AudioChannels > 0; },
     [](TFFmpeg &t, const O &o) { t.Options().audioChannels = o.AudioChannels; }},
    {[](const O &o) { return o.AudioSampleRate > 0; },
     [](TFFmpeg &t, const O &o) { t.Options().audioSampleRate = o.AudioSampleRate; }},
    {[](const O &o) { return o.AudioBitrate > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "ab", o.AudioBitrate); }},
    {[](const O &o) { return o.AudioBitrateTolerance > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "abt", o.AudioBitrateTolerance); }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().audioLanguage = o.AudioLanguage; }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().audioSync = o.AudioSync; }},
    {[](const O &o) { return !o.AudioTag.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOption("atag", o.AudioTag); }},
    {[](const O &o) { return !o.VideoCodec.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOption("vcodec", o.VideoCodec); }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().videoDisable = o.DisableVideo; }},
    {[](const O &o) { return !o.FrameRate.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOption("r", o.FrameRate); }},
    {[](const O &o) { return !o.FrameSize.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOption("s", o.FrameSize); }},
    {[](const O &o) { return !o.AspectRatio.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOption("aspect", o.AspectRatio); }},
    {[](const O &o) { return o.CropTop >= 0; },
     [](TFFmpeg &t, const O &o) { t.SetOption("croptop", std::to_string(o.CropTop)); }},
    {[](const O &o) { return o.CropBottom >= 0; },
     [](TFFmpeg &t, const O &o) { t.SetOption("cropbottom", std::to_string(o.CropBottom)); }},
    {[](const O &o) { return o.CropLeft >= 0; },
     [](TFFmpeg &t, const O &o) { t.SetOption("cropleft", std::to_string(o.CropLeft)); }},
    {[](const O &o) { return o.CropRight >= 0; },
     [](TFFmpeg &t, const O &o) { t.SetOption("cropright", std::to_string(o.CropRight)); }},
    {[](const O &o) { return o.PadTop >= 0; },
     [](TFFmpeg &t, const O &o) { t.SetOption("padtop", std::to_string(o.PadTop)); }},
    {[](const O &o) { return o.PadBottom >= 0; },
     [](TFFmpeg &t, const O &o) { t.SetOption("padbottom", std::to_string(o.PadBottom)); }},
    {[](const O &o) { return o.PadLeft >= 0; },
     [](TFFmpeg &t, const O &o) { t.SetOption("padleft", std::to_string(o.PadLeft)); }},
    {[](const O &o) { return o.PadRight >= 0; },
     [](TFFmpeg &t, const O &o) { t.SetOption("padright", std::to_string(o.PadRight)); }},
    {Always,
     [](TFFmpeg &t, const O &o) { t.SetOption("padcolor", std::to_string(PlainRgb(o.PadColor))); }},
    // Today's library calls the GOP size option "g".
    {[](const O &o) { return o.GopSize > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "g", o.GopSize); }},
    {[](const O &o) { return o.VideoBitrate > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "vb", o.VideoBitrate); }},
    {[](const O &o) { return o.MaxRate > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "maxrate", o.MaxRate); }},
    {[](const O &o) { return o.MinRate > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "minrate", o.MinRate); }},
    {[](const O &o) { return o.BitrateTolerance > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "bt", o.BitrateTolerance); }},
    {[](const O &o) { return o.BufferSize > 0; },
     [](TFFmpeg &t, const O &o) { Generic(t, "bufsize", o.BufferSize); }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().videoSync = o.VideoSync; }},
    {[](const O &o) { return !o.VideoTag.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOption("vtag", o.VideoTag); }},
    {[](const O &o) { return !o.VideoFilters.empty(); },
     [](TFFmpeg &t, const O &o) { t.SetOption("vfilters", o.VideoFilters); }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().subtitleDisable = o.DisableSubtitle; }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().subtitleLanguage = o.SubtitleLanguage; }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().copyTimestamps = o.CopyTimestamps; }},
    {[](const O &o) { return o.StartTimeMs > 0; },
     [](TFFmpeg &t, const O &o) { t.Options().startTime = std::int64_t{o.StartTimeMs} * 1000; }},
    {[](const O &o) { return o.StartTimeUs > 0; },
     [](TFFmpeg &t, const O &o) { t.Options().startTime = o.StartTimeUs; }},
    {[](const O &o) { return o.DurationMs > 0; },
     [](TFFmpeg &t, const O &o) {
       // recordingTime is in microseconds and totalOutputDuration in milliseconds: DurationMs
       // 90000 gives 90,000,000 and 90000.
       t.Options().recordingTime = std::int64_t{o.DurationMs} * 1000;
       t.Options().totalOutputDuration = o.DurationMs;
     }},
    {[](const O &o) { return o.DurationUs > 0; },
     [](TFFmpeg &t, const O &o) {
       t.Options().recordingTime = o.DurationUs;
       // Dividing by 1000 and clamping keeps the int in range: 5,000,000,000,000 us is
       // 5,000,000,000 ms, above INT_MAX, so it becomes 2147483647.
       t.Options().totalOutputDuration =
           static_cast<int>(std::min<std::int64_t>(o.DurationUs / 1000, INT_MAX));
     }},
    {Always, [](TFFmpeg &t, const O &o) { ApplyMetadata(t, o.Metadata); }},
    {Always, [](TFFmpeg &t, const O &o) { t.Options().join = o.JoinInputs; }},
};

// The -target preset of a record, with its norm and its fallback norm.
void ApplyTargetSetup(TFFmpeg &task, const O &options) {
  static const char *const kTargets[] = {"vcd", "svcd", "dvd"};
  // The guard keeps Target - 1 inside the three-entry table, and Target 0 (the default) applies no
  // preset.
  if (options.Target < 1 || options.Target > 3) return;
  // TargetNorm 1 is pal, 2 is ntsc, and any other value is auto.
  const char *norm = options.TargetNorm == 1 ? "pal" : options.TargetNorm == 2 ? "ntsc" : "auto";
  // Any TargetDefaultNorm other than 1 falls back to ntsc.
  const char *defaultNorm = options.TargetDefaultNorm == 1 ? "pal" : "ntsc";
  task.ApplyTarget(kTargets[options.Target - 1], norm, defaultNorm);
}

// A hook range bound: milliseconds as a 64-bit decimal number (-1 when the
// text is not one) in microseconds, saturating instead of overflowing.
std::int64_t RangeBound(const std::string &text) {
  std::int64_t milliseconds = 0;
  // Text that does not parse counts as -1 ms, which is negative and becomes -1000 us.
  if (!TryTextToInt64(text, milliseconds)) milliseconds = -1;
  // Multiplying anything beyond INT64_MAX / 1000 by 1000 would overflow, so such values saturate
  // to the int64 limits instead.
  constexpr std::int64_t kLimit = INT64_MAX / 1000;
  if (milliseconds > kLimit) return INT64_MAX;
  if (milliseconds < -kLimit) return INT64_MIN;
  return milliseconds * 1000;
}

}  // namespace

// Assigning a value-initialised record restores every default declared in the header, for example
// -1 for the integer fields and empty strings.
void InitInputOptions(TInputOptions &options) { options = TInputOptions{}; }

void InitOutputOptions(TOutputOptions &options) { options = TOutputOptions{}; }

// Negative values become 0 (black), and the mask keeps the low 24 bits: 0x01FF8040 becomes
// 0xFF8040.
int PlainRgb(TColor color) { return color < 0 ? 0 : (color & 0xFFFFFF); }

std::int64_t DateTimeToUnixSeconds(TDateTime localDateTime) {
  // `timezone` is the bias of local standard time in seconds (UTC = local +
  // bias), the same whatever the date: no daylight adjustment.
  tzset();
  // With timezone 3600, 25570.25 gives (1.25 * 86400) + 3600 = 111600 seconds.
  return std::llround((localDateTime - kUnixEpochDay) * kSecondsPerDay +
                      static_cast<double>(timezone));
}

void ApplyExtraOptions(TFFmpeg &task, const std::string &text, bool secondPass) {
  // Trimming first removes blank lines at both ends of the text.
  std::string rest = TrimText(text);
  std::string lines;
  lines.reserve(rest.size());
  // CR and CRLF both become LF, so "a\r\nb\rc" becomes "a\nb\nc" and can be split on '\n' alone.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\r') {
      lines += '\n';
      if (i + 1 < rest.size() && rest[i + 1] == '\n') ++i;
    } else {
      lines += rest[i];
    }
  }
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    start = end + 1;
    // The split is at the first '=', so "vf=scale=320:240" gives the name "vf" and the value
    // "scale=320:240".
    const std::size_t equals = line.find('=');
    const std::string name = line.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    // The first pass (secondPass false) applies the names that do not add a stream, and the second
    // pass applies only those that do. Names are compared as written, untrimmed.
    if (AddsStream(name) == secondPass) task.SetOption(name, value);
  }
}

void SetHookRanges(TFFmpeg &task, const std::string &text) {
  const std::string items = TrimText(text);
  std::vector<THookRange> ranges;
  // There is one item per comma, plus one, which reserves exactly the number of items the loop
  // visits.
  ranges.reserve(std::count(items.begin(), items.end(), ',') + 1);
  std::size_t start = 0;
  // Using <= makes the loop also parse the text after the last comma, or the whole text when it
  // has no comma.
  while (start <= items.size()) {
    std::size_t comma = items.find(',', start);
    if (comma == std::string::npos) comma = items.size();
    // Each item is trimmed, so "0-1000, 5000-6000" yields "0-1000" and "5000-6000".
    const std::string item = TrimText(std::string_view(items).substr(start, comma - start));
    start = comma + 1;
    // An item without "-" has no end, which reads as -1.
    const std::size_t dash = item.find('-');
    const std::string before = TrimText(std::string_view(item).substr(0, dash));
    const std::string after = dash == std::string::npos ? std::string() : item.substr(dash + 1);
    const THookRange range{RangeBound(before), RangeBound(after)};
    // From "0-1000,5000-2000" only {0, 1000000} is kept: the second item ends before it starts.
    if (range.end >= range.start && range.end >= 0) ranges.push_back(range);
  }
  // The parsed list replaces the task's list even when it is empty.
  task.SetHookRangeList(std::move(ranges));
}

void ApplyInputOptions(TFFmpeg &task, const std::string &fileName, TInputOptions *options) {
  // A null record resets only the task's copy; engine options applied earlier stay in force.
  if (!options) {
    InitInputOptions(task.InputOptions);
    return;
  }
  // The caller's own record is changed here, before it is copied, so both copies carry the file
  // name.
  if (options->FileName.empty()) options->FileName = fileName;
  task.InputOptions = *options;
  // ExtraOptions go first, so the record's own fields below set their values last.
  ApplyExtraOptions(task, options->ExtraOptions, false);
  if (!options->ForceFormat.empty()) task.SetInputFormat(options->ForceFormat);
  TOptionState &state = task.Options();
  if (options->StartTimeMs > 0) state.startTime = std::int64_t{options->StartTimeMs} * 1000;
  // The microsecond field is checked after the millisecond one so that it wins. StartTimeMs 2000
  // with StartTimeUs -1 gives 2,000,000.
  if (options->StartTimeUs > 0) state.startTime = options->StartTimeUs;
  if (options->ProgramId >= 0) state.programId = options->ProgramId;
  const int bands[4] = {options->JoinPadTop, options->JoinPadBottom, options->JoinPadLeft,
                        options->JoinPadRight};
  // Setting any band sets all four, and unset bands become 0: {10, -1, -1, -1} gives {10, 0, 0, 0}
  // with joinPadSet true.
  if (std::any_of(std::begin(bands), std::end(bands), [](int band) { return band >= 0; })) {
    for (int i = 0; i < 4; ++i) state.joinPad[i] = std::max(bands[i], 0);
    state.joinPadSet = true;
  }
  if (options->JoinDurationUs > 0) state.joinDuration = options->JoinDurationUs;
}

void ApplyOutputOptions(TFFmpeg &task, const std::string &fileName, TOutputOptions *options) {
  // A null record resets the task's copy and leaves the join option and earlier engine options as
  // they were.
  if (!options) {
    InitOutputOptions(task.OutputOptions);
    return;
  }
  if (options->FileName.empty()) options->FileName = fileName;
  task.OutputOptions = *options;
  // The preset is applied before ExtraOptions and the table, so explicit fields applied afterwards
  // set their values last.
  ApplyTargetSetup(task, *options);
  ApplyExtraOptions(task, options->ExtraOptions, false);
  for (const OutputField &field : kOutputFields)
    if (field.applies(*options)) field.apply(task, *options);
  task.CustomHookConnected = options->UseCustomHook;
  // The custom hook takes precedence: with both flags true, only CustomHookConnected is set.
  task.BeforeHookConnected = !options->UseCustomHook && options->UseBeforeHook;
  // Hook ranges are parsed only when neither hook is requested; otherwise the task's range list is
  // left unchanged.
  if (!options->UseCustomHook && !options->UseBeforeHook) SetHookRanges(task, options->HookRanges);
}

}  // namespace velmora
