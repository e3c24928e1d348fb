/*
 * Fills the media-information window from a fixed table of three groups: file format, video and
 * audio. Each line in the table names its caption, its value label, the stream it depends on and a
 * function that formats its value. The constructor builds the window's labels from that table, in
 * table order. Button2Click later walks the same table in step with Groups by index, so both must
 * keep the same order and counts. FormShow applies the stored skin first, then fills the values.
 */
#include "app/MediaInfoForm.h"

#include <cstdio>
#include <filesystem>

namespace velmora {

namespace {

using V = TMediaInfoValues;

// LineValue puts this in every line of a video or audio group when the file lacks that stream,
// without calling the line's formatter.
constexpr const char *kNoStream = "无";      // the file has no stream of that kind
constexpr const char *kUnknown = "N/A";      // the stream does not tell the value
constexpr const char *kKbps = "  kbps";

std::string FilePart(const std::string &path) {
  return std::filesystem::path(path).filename().string();
}

// The file name's extension with its dot ("" without one).
std::string Extension(const std::string &path) {
  // Only the last path part is searched, so a dot in a folder name never counts;
  // "a.b/clip.tar.mp4" gives ".mp4".
  const std::string name = FilePart(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A text cut out of the information text, shown without the blank that
// follows its label and the line break that may end it.
std::string Shown(const std::string &cut) {
  // Leading blanks are skipped and trailing CR/LF are cut; " 00:01:02\r\n" becomes "00:01:02", and
  // an all-blank cut gives "".
  const auto first = cut.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = cut.find_last_not_of("\r\n");
  return cut.substr(first, last - first + 1);
}

// Zero or a negative value counts as not told by the stream.
std::string Number(int value) { return value > 0 ? std::to_string(value) : kUnknown; }

std::string Kbps(int bitRate) {
  // Bits per second become whole kbps by integer division: 128000 gives "128  kbps", and 999 gives
  // "0  kbps".
  return bitRate > 0 ? std::to_string(bitRate / 1000) + kKbps : kUnknown;
}

std::string Resolution(const TVideoStreamInfo &video) {
  if (video.Width <= 0 || video.Height <= 0) return kUnknown;
  return std::to_string(video.Width) + "*" + std::to_string(video.Height);
}

// How a player turns the stored picture: clockwise degrees ("0°" when it
// shows it as stored), and whether it mirrors it.
std::string Rotation(const TVideoStreamInfo &video) {
  // A negative rotation means unknown; 90 with Mirrored set shows "90°（镜像）".
  if (video.Rotation < 0) return kUnknown;
  return std::to_string(video.Rotation) + "°" + (video.Mirrored ? "（镜像）" : "");
}

std::string FrameRate(const TVideoStreamInfo &video) {
  // Both terms must be positive, which also keeps the division from being by zero; 30000/1001
  // shows "29.97".
  if (video.FrameRateNum <= 0 || video.FrameRateDen <= 0) return kUnknown;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                static_cast<double>(video.FrameRateNum) / video.FrameRateDen);
  return text;
}

std::string ChannelLabel(int channels) {
  if (channels == 1) return "单声道";
  if (channels == 2) return "立体声";
  // Counts other than 1 and 2 are shown as a number, so 6 gives "6 声道".
  return channels > 0 ? std::to_string(channels) + " 声道" : kUnknown;
}

// The stream a line describes; its lines show "无" when the file has none.
enum class TStreamKind { None, Video, Audio };

// One line of the window: its caption, the name of its value label, the stream it needs, and the
// formatter used when that stream exists.
struct TLineSpec {
  const char *Caption;
  const char *ValueName;
  TStreamKind Stream;
  std::string (*Value)(const V &);
};

struct TGroupSpec {
  const char *Name;
  const char *Caption;
  std::vector<TLineSpec> Lines;
};

using S = TStreamKind;

const std::vector<TGroupSpec> &Layout() {
  // Built once on first use and shared; the constructor and Button2Click both rely on this order.
  static const std::vector<TGroupSpec> groups = {
      {"GroupBox1",
       "文件格式信息",
       {
           {"文件名：", "lblFileName", S::None, [](const V &v) { return FilePart(v.FileName); }},
           {"文件格式：", "lblFormatName", S::None, [](const V &v) { return v.FormatName; }},
           {"播放时长：", "lblDuration", S::None, [](const V &v) { return Shown(v.DurationText); }},
           {"文件大小：", "lblSize", S::None,
            [](const V &v) { return Shown(v.SizeText); }},
           {"比特率：", "lblBitRate", S::None, [](const V &v) { return Shown(v.BitRateText); }},
           {"文件格式全名：", "lblFormatLongName", S::None,
            [](const V &v) { return v.FormatLongName; }},
           {"文件扩展名：", "lblExtension", S::None,
            [](const V &v) { return Extension(v.FileName); }},
       }},
      {"GroupBox2",
       "视频格式信息",
       {
           {"视频分辨率：", "lblResolution", S::Video,
            [](const V &v) { return Resolution(v.Video); }},
           {"旋转：", "lblRotation", S::Video, [](const V &v) { return Rotation(v.Video); }},
           {"视频帧率：", "lblFrameRate", S::Video, [](const V &v) { return FrameRate(v.Video); }},
           {"视频比特率：", "lblVideoBitRate", S::Video,
            [](const V &v) { return Kbps(v.Video.BitRate); }},
           {"视频流信息：", "lblVideoDescription", S::Video,
            [](const V &v) { return v.VideoDescription; }},
       }},
      {"GroupBox3",
       "音频格式信息",
       {
           {"音频采样率：", "lblSampleRate", S::Audio,
            [](const V &v) { return Number(v.Audio.SampleRate); }},
           {"音频声道：", "lblChannels", S::Audio,
            [](const V &v) { return ChannelLabel(v.Audio.Channels); }},
           {"音频比特率：", "lblAudioBitRate", S::Audio,
            [](const V &v) { return Kbps(v.Audio.BitRate); }},
           {"音频流信息：", "lblAudioDescription", S::Audio,
            [](const V &v) { return v.AudioDescription; }},
       }},
  };
  return groups;
}

std::string LineValue(const TLineSpec &line, const V &values) {
  // Lines of stream kind None are always formatted, whatever streams the file has.
  const bool missing = (line.Stream == S::Video && !values.HasVideo) ||
                       (line.Stream == S::Audio && !values.HasAudio);
  return missing ? kNoStream : line.Value(values);
}

}  // namespace

TForm9::TForm9(const TProgramFiles &files) : skins_(files) {
  // Caption labels are numbered across all groups, not per group: Label1 to Label7 for the file
  // group, Label8 to Label12 for video, and Label13 to Label16 for audio.
  int captionNumber = 1;
  for (const TGroupSpec &group : Layout()) {
    TInfoGroup built{TLabelState(group.Name, group.Caption), {}};
    for (const TLineSpec &line : group.Lines)
      built.Lines.push_back({TLabelState("Label" + std::to_string(captionNumber++), line.Caption),
                             TLabelState(line.ValueName, "")});
    Groups.push_back(std::move(built));
  }
}

void TForm9::FormShow(const TMediaInfoValues &values) {
  Button1Click();
  Button2Click(values);
}

void TForm9::Button1Click() { skins_.ApplyStored(Skin); }

void TForm9::Button2Click(const TMediaInfoValues &values) {
  const std::vector<TGroupSpec> &layout = Layout();
  // Groups[g].Lines[l] and layout[g].Lines[l] match only because the constructor built Groups from
  // this same table.
  for (std::size_t g = 0; g < Groups.size(); ++g)
    for (std::size_t l = 0; l < Groups[g].Lines.size(); ++l)
      Groups[g].Lines[l].Value.Caption = LineValue(layout[g].Lines[l], values);
}

const TLabelState *TForm9::ValueLabel(const std::string &name) const {
  for (const TInfoGroup &group : Groups)
    for (const TInfoLine &line : group.Lines)
      if (line.Value.Name == name) return &line.Value;
  // A name that no value label has gives null.
  return nullptr;
}

}  // namespace velmora
