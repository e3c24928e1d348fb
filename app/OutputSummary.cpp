/*
 * Builds the one-line description of what a merge will write, and tells whether a plan's settings
 * still match its preset. OutputSummaryText reads the final settings and the final record, fills
 * codecs the settings leave unset from the `defaults` callback, and lets a disc target override
 * codecs, sample rate and possibly the video bit rate. It then turns each value into a word
 * through the helpers below and joins the non-empty words into a video part and an audio part.
 * SettingsDifferFromType applies the plan's preset to cleared settings and compares the result
 * with the plan's own settings.
 */
#include "app/OutputSummary.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "merge/EncodeSettings.h"
#include "merge/PresetChoice.h"

namespace velmora {

namespace {

// Engine encoder names and tags as users know the formats.
struct TCodecWord {
  const char *Name;
  const char *Word;
};
constexpr TCodecWord kCodecWords[] = {
    {"libx264", "H.264"},      {"h264", "H.264"},         {"mpeg4", "MPEG-4"},
    {"libxvid", "Xvid"},       {"msmpeg4", "MS MPEG-4"},  {"msmpeg4v2", "MS MPEG-4 V2"},
    {"wmv1", "WMV7"},          {"wmv2", "WMV8"},          {"mpeg1video", "MPEG-1"},
    {"mpeg2video", "MPEG-2"},  {"mjpeg", "MJPEG"},        {"h263", "H.263"},
    {"h263p", "H.263+"},       {"flv", "Flash视频"},      {"flv1", "Flash视频"},
    {"rv10", "RealVideo"},     {"rv20", "RealVideo 2"},   {"libmp3lame", "MP3"},
    {"mp3", "MP3"},            {"aac", "AAC"},            {"libfaac", "AAC"},
    {"mp2", "MP2"},            {"ac3", "AC-3"},           {"wmav1", "WMA"},
    {"wmav2", "WMA"},          {"libvorbis", "Vorbis"},   {"vorbis", "Vorbis"},
    {"flac", "FLAC"},          {"pcm_s16le", "PCM"},      {"libamr_nb", "AMR"},
    {"libopencore_amrnb", "AMR"}, {"amr_nb", "AMR"},      {"real_144", "RealAudio"},
};
// Checked after the codec table, so a matching video tag replaces the codec's word: tag "XVID"
// gives "Xvid" whatever the codec is.
constexpr TCodecWord kTagWords[] = {{"DX50", "DivX 5"}, {"XVID", "Xvid"}, {"DIVX", "DivX"}};

// Changes only ASCII letters, so the bytes of multi-byte UTF-8 text pass through unchanged.
std::string Upper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A codec the settings leave to the library, which cannot tell it yet (its
// libraries are not loaded), is said to be its choice.
std::string CodecWord(const std::string &name) {
  // An empty name means neither the settings nor the library named a codec. A name not in the
  // table is shown upper-cased: "libx265" gives "LIBX265".
  if (name.empty()) return "由编码库决定";
  for (const TCodecWord &w : kCodecWords)
    if (name == w.Name) return w.Word;
  return Upper(name);
}

// "25.00" as "25", "23.97" as it is.
std::string RateWord(const std::string &rate) {
  // A rate that does not parse, or is not positive, is returned as given. Otherwise "%.2f" always
  // writes a dot, so the trailing zeros and then the dot can be stripped: 23.976 gives "23.98",
  // and 25 gives "25.00", then "25.", then "25".
  const double value = std::atof(rate.c_str());
  if (value <= 0) return rate;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string word = text;
  while (word.back() == '0') word.pop_back();
  if (word.back() == '.') word.pop_back();
  return word;
}

// Unset rates and channels are the source's.
std::string SampleRateWord(int hz) {
  if (hz <= 0) return "原采样率";
  // std::to_string writes six decimals, and RateWord trims them: 44100 gives "44.100000", then
  // "44.1kHz"; 48000 gives "48kHz".
  return RateWord(std::to_string(hz / 1000.0)) + "kHz";
}

std::string ChannelsWord(int n) {
  if (n == 1) return "单声道";
  if (n == 2) return "立体声";
  return n > 2 ? std::to_string(n) + "声道" : "原声道";
}

std::string KbpsWord(int bitRate) {
  // Integer division truncates, so 128000 gives "128kbps". An unset rate gives an empty word,
  // which Words leaves out.
  return bitRate > 0 ? std::to_string(bitRate / 1000) + "kbps" : "";
}

// The disc targets fix their codecs, their sample rate and (a VCD) the
// video bit rate, which the final record leaves to them.
struct TTargetCodecs {
  const char *Target, *Video, *Audio;
  int SampleRate, VideoBitRate;
};
// A zero VideoBitRate means the target does not fix one, so the record's own bit rate stays in
// force.
constexpr TTargetCodecs kTargetCodecs[] = {{"vcd", "mpeg1video", "mp2", 44100, 1150000},
                                           {"svcd", "mpeg2video", "mp2", 44100, 0},
                                           {"dvd", "mpeg2video", "ac3", 48000, 0}};

// The words joined by single blanks, empty ones left out.
std::string Words(const std::vector<std::string> &words) {
  std::string line;
  for (const std::string &word : words) {
    if (word.empty()) continue;
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

// The picture filters the advanced options write.
std::string FiltersWord(const std::string &filters) {
  if (filters.empty()) return "";
  const struct {
    const char *Filter, *Word;
  } names[] = {{"hflip", "水平翻转"}, {"vflip", "垂直翻转"}, {"negate", "负片"}};
  std::string words;
  for (const auto &n : names)
    if (filters.find(n.Filter) != std::string::npos) words += std::string(words.empty() ? "" : "、") + n.Word;
  return words.empty() ? "滤镜 " + filters : words;
}

std::string VolumeWord(const std::string &volume) {
  if (volume.empty() || volume == "256") return "";
  // 256 is the unchanged volume and gives no word. Otherwise it is a percentage of 256: "512"
  // gives 200 and "128" gives 50.
  return "音量" + std::to_string(std::atoi(volume.c_str()) * 100 / 256) + "%";
}

}  // namespace

std::string OutputSummaryText(const TMergePlan &plan, const TDefaultCodecs &defaults) {
  const TOutputSettings s = FinalSettings(plan);
  // The numbers as the final encode gets them.
  const TOutputOptions record = FinalRecordOf(s);
  // Copied out because a disc target below may replace them.
  int sampleRate = record.AudioSampleRate, videoBitRate = record.VideoBitrate;
  const std::string extension = FinalExtension(plan.Preset);
  TContainerCodecs library;
  // With a null callback, `library` stays empty, so an unset codec is shown with CodecWord's
  // "library decides" word.
  if (defaults) library = defaults(s.OutputFormat, extension);
  std::string video = s.VideoCodec.empty() ? library.Video : s.VideoCodec;
  // "AUTO" counts as unset for audio only.
  std::string audio = s.AudioCodec.empty() || s.AudioCodec == "AUTO" ? library.Audio : s.AudioCodec;
  // Runs after the library defaults, so a disc target's codecs win over both the settings and the
  // library.
  for (const TTargetCodecs &t : kTargetCodecs)
    if (s.TargetType == t.Target) {
      video = t.Video;
      audio = t.Audio;
      sampleRate = t.SampleRate;
      if (t.VideoBitRate > 0) videoBitRate = t.VideoBitRate;
    }

  std::string videoWord = CodecWord(video);
  for (const TCodecWord &tag : kTagWords)
    if (s.VideoTag == tag.Name) videoWord = tag.Word;
  std::string size = s.FrameSize;
  std::replace(size.begin(), size.end(), '*', 'x');
  // Both separators become 'x', and then the first 'x' becomes the multiplication sign: "1280*720"
  // gives "1280×720".
  if (const std::size_t x = size.find('x'); x != std::string::npos) size.replace(x, 1, "×");
  const std::string videoPart =
      Words({videoWord, size.empty() ? "原分辨率" : size, s.AspectRatio,
             s.FrameRate.empty() ? "原帧率" : RateWord(s.FrameRate) + "帧/秒",
             KbpsWord(videoBitRate), FiltersWord(s.VideoFilters)});
  const std::string audioPart =
      Words({CodecWord(audio), SampleRateWord(sampleRate), ChannelsWord(record.AudioChannels),
             KbpsWord(record.AudioBitrate), VolumeWord(s.AudioVolume)});
  // The extension carries its dot, so ".mp4" gives "MP4".
  const std::string container = Upper(extension.empty() ? "" : extension.substr(1));
  // An audio-only output shows only the audio part, without the separator between the two parts.
  return "将输出：" + container + "（" + (s.AudioOnly ? audioPart : videoPart + " ｜ " + audioPart) +
         "）";
}

bool SettingsDifferFromType(const TMergePlan &plan) {
  // Adding a file writes the unchanged volume: no choice of the user's.
  TOutputSettings settings = plan.Settings;
  // Both sides get the same normalising, so a volume of "256" and an empty volume compare equal.
  if (settings.AudioVolume == "256") settings.AudioVolume.clear();
  TMergePlan chosen = plan;
  chosen.Settings = TOutputSettings{};
  // `chosen` starts from cleared settings, so it holds only what ChoosePreset writes for the
  // plan's preset. Any difference from the plan's settings therefore comes from earlier choices.
  ChoosePreset(chosen, plan.Preset);
  if (chosen.Settings.AudioVolume == "256") chosen.Settings.AudioVolume.clear();
  return settings != chosen.Settings;
}

}  // namespace velmora
