/*
 * Builds the JSON object ProbeJson returns, asking the probe for its file record and for the
 * records of the first audio and first video streams, and writing each field under its own name.
 * TJsonObject gathers members as text in the order they are added: names and strings go through
 * JsonString, while numbers and flags are written bare. Finished nested objects, and the literal
 * null for a missing stream kind, go in through AddRaw unchanged. A stream record is fetched only
 * after its first-stream index shows that such a stream exists.
 */
#include "media/ProbeJson.h"

#include <cstdio>

#include "media/JsonText.h"

namespace velmora {

namespace {

// Members of one JSON object, written in the order they are added.
class TJsonObject {
 public:
  // Integers are written as decimal digits as they are, so an unknown -1 reaches the JSON as -1.
  void Add(const char *name, std::int64_t value) { Member(name, std::to_string(value)); }
  void Add(const char *name, const std::string &value) { Member(name, JsonString(value)); }
  void AddFlag(const char *name, bool value) { Member(name, value ? "true" : "false"); }
  // A number with the four decimals the records print.
  void AddFixed(const char *name, double value) {
    char text[64];
    // A 16:9 aspect of 1.7777778 is written as 1.7778.
    std::snprintf(text, sizeof text, "%.4f", value);
    Member(name, text);
  }
  void AddRaw(const char *name, const std::string &json) { Member(name, json); }
  std::string Text() const { return "{" + members_ + "}"; }

 private:
  void Member(const char *name, const std::string &json) {
    // The separator goes before every member but the first, so an object with no members comes out
    // as "{}".
    if (!members_.empty()) members_ += ", ";
    members_ += JsonString(name) + ": " + json;
  }
  std::string members_;
};

std::string FileRecord(TCustomAVProbe &probe) {
  TFileStreamInfo file;
  // Fields the probe does not know keep their -1 or empty defaults and are still written.
  probe.GetFileStreamInfo(file);
  TJsonObject json;
  json.Add("StartTime", file.StartTime);
  json.Add("Duration", file.Duration);
  json.Add("BitRate", file.BitRate);
  json.Add("Timestamp", file.Timestamp);
  json.Add("Year", file.Year);
  json.Add("Track", file.Track);
  json.Add("Title", file.Title);
  json.Add("Author", file.Author);
  json.Add("Copyright", file.Copyright);
  json.Add("Comment", file.Comment);
  json.Add("Album", file.Album);
  json.Add("Genre", file.Genre);
  return json.Text();
}

// Asked only when the file has such a stream: the probe reports a missing
// stream as a failure.
std::string AudioRecord(TCustomAVProbe &probe) {
  const int index = probe.FirstAudioStreamIndex();
  // The bare word null, passed in through AddRaw, makes the member a JSON null rather than a
  // string.
  if (index < 0) return "null";
  TAudioStreamInfo audio;
  probe.GetAudioStreamInfo(index, audio);
  TJsonObject json;
  json.Add("Index", index);
  json.Add("Language", audio.Language);
  json.Add("CodecName", audio.CodecName);
  json.Add("StartTimeRaw", audio.StartTimeRaw);
  json.Add("StartTime", audio.StartTime);
  json.Add("DurationRaw", audio.DurationRaw);
  json.Add("Duration", audio.Duration);
  json.Add("BitRate", audio.BitRate);
  json.Add("Channels", audio.Channels);
  json.Add("SampleRate", audio.SampleRate);
  json.Add("SampleFormat", audio.SampleFormat);
  return json.Text();
}

std::string VideoRecord(TCustomAVProbe &probe) {
  const int index = probe.FirstVideoStreamIndex();
  if (index < 0) return "null";
  TVideoStreamInfo video;
  probe.GetVideoStreamInfo(index, video);
  TJsonObject json;
  json.Add("Index", index);
  json.Add("Language", video.Language);
  json.Add("CodecName", video.CodecName);
  json.Add("StartTimeRaw", video.StartTimeRaw);
  json.Add("StartTime", video.StartTime);
  json.Add("DurationRaw", video.DurationRaw);
  json.Add("Duration", video.Duration);
  json.Add("BitRate", video.BitRate);
  json.Add("Height", video.Height);
  json.Add("Width", video.Width);
  json.AddFixed("DisplayAspect", video.DisplayAspect);
  json.Add("PixelFormat", video.PixelFormat);
  json.Add("FrameRateNum", video.FrameRateNum);
  json.Add("FrameRateDen", video.FrameRateDen);
  json.Add("Rotation", video.Rotation);
  json.AddFlag("Mirrored", video.Mirrored);
  return json.Text();
}

}  // namespace

// The members are always written in this order: FileName, Format, File, Audio, Video.
std::string ProbeJson(TCustomAVProbe &probe) {
  TJsonObject json;
  json.Add("FileName", probe.FileName());
  json.Add("Format", probe.FormatName());
  json.AddRaw("File", FileRecord(probe));
  json.AddRaw("Audio", AudioRecord(probe));
  json.AddRaw("Video", VideoRecord(probe));
  return json.Text();
}

}  // namespace velmora
