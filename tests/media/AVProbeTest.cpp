// The media probe on small generated files: the information text line by
// line, the records, the failure messages with their library log lines, and
// files that cannot be described.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ScopedLocale.h"
#include "libav/FFmpegException.h"
#include "libav/FFmpegLoader.h"
#include "media/AVProbe.h"
#include "media/ProbeText.h"
#include "media/UnicodeProtocol.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Library log lines written without a context, which is how the probe logs.

struct LogLine {
  // level is the library's log level of the line.
  int level;
  // text is the formatted line, with the trailing newline the library gives it.
  std::string text;
};
// gLogLines is filled by CaptureLog for the current test. SetUp empties it, and tests empty it
// between checks.
std::vector<LogLine> gLogLines;

// Lines logged with a context, and lines more verbose than INFO, are dropped. The rest are
// formatted into a 1024-byte buffer, so longer lines are cut short.
void CaptureLog(void *context, int level, const char *format, va_list args) {
  // The library's own lines; its tracing runs without a context.
  if (context || level > AV_LOG_INFO) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  gLogLines.push_back({level, text});
}

// Sets TZ for one test and puts the previous value back.

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Lines splits the text at each CR LF. A tail without CR LF is a failure and is left out, and a
  // bare LF inside a line also fails. Empty text gives no lines.
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF: " << text.substr(start);
      break;
    }
    lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(lines.back().find('\n'), std::string::npos) << lines.back();
    start = end + 2;
  }
  return lines;
}

// A value the ffprobe tool reports, e.g. ("format=duration", -1) or
// ("stream=start_time", 1).
std::string FfprobeValue(const std::string &file, const std::string &entry, int stream = -1) {
  // The command is "ffprobe -v error [-select_streams N] -show_entries ENTRY -of default=nw=1:nk=1
  // FILE". That prints the bare value; trailing CR and LF are stripped from it. A non-zero exit is
  // a test failure.
  std::vector<std::string> args = {"ffprobe", "-v", "error"};
  if (stream >= 0) args.insert(args.end(), {"-select_streams", std::to_string(stream)});
  args.insert(args.end(), {"-show_entries", entry, "-of", "default=nw=1:nk=1", file});
  std::string output;
  EXPECT_EQ(test::RunProgram(args, &output), 0) << output;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// "1.469933" seconds as microseconds, without floating-point rounding.
std::int64_t Microseconds(const std::string &seconds) {
  // The fraction is padded or cut to six digits and added to the whole seconds. "1.469933" gives
  // 1×1000000 + 469933 = 1469933, and "1.5" gives 1500000. Without a dot, the whole string is
  // taken as seconds.
  const std::size_t dot = seconds.find('.');
  std::string fraction = dot == std::string::npos ? "" : seconds.substr(dot + 1);
  fraction.resize(6, '0');
  return std::stoll(seconds.substr(0, dot)) * 1000000 + std::stoll(fraction);
}

// The ffprobe tool's human-readable dump. ExpectStreamLine looks for the probe's codec description
// in it.
std::string FfprobeDump(const std::string &file) {
  std::string output;
  EXPECT_EQ(test::RunProgram({"ffprobe", "-hide_banner", file}, &output), 0) << output;
  return output;
}

// A stream line is checked exactly around the codec description, which is
// the library's own text: it must start with `kind` and be what the ffprobe
// tool shows for that stream too.
void ExpectStreamLine(const std::string &line, const std::string &head,
                      const std::string &kind, const std::string &tail,
                      const std::string &dump) {
  SCOPED_TRACE(line);
  ASSERT_GE(line.size(), head.size() + tail.size());
  EXPECT_EQ(line.substr(0, head.size()), head);
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  // The description is whatever lies between head and tail. It must start with kind and appear
  // somewhere in the dump.
  const std::string description = line.substr(head.size(), line.size() - head.size() - tail.size());
  EXPECT_EQ(description.rfind(kind, 0), 0u) << description;
  EXPECT_NE(dump.find(description), std::string::npos) << description << "\nnot in\n" << dump;
}

// The bytes come from mt19937 with a fixed seed, the low eight bits of each draw. The same seed
// and count always give the same file.
void WriteBytes(const std::string &path, std::size_t count, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char &byte : bytes) byte = static_cast<char>(random() & 0xFF);
  std::ofstream(path, std::ios::binary) << bytes;
}

// A 64x48 test pattern at 10 pictures per second for one second; stream lines below expect "10
// tbr" and a one-second duration from it.
const std::vector<std::string> kVideoInput = {"-f", "lavfi", "-i",
                                              "testsrc2=size=64x48:rate=10:duration=1"};
// A one-second sine tone at the given sample rate and frequency.
std::vector<std::string> SineInput(int rate, int frequency = 440) {
  return {"-f", "lavfi", "-i",
          "sine=frequency=" + std::to_string(frequency) + ":sample_rate=" +
              std::to_string(rate) + ":duration=1"};
}
// Join concatenates argument lists in the order given.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The fixture sends the library log to CaptureLog. TearDown puts the default callback back, so
// later tests log as usual.
class Probe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::LoadSystemLibraries());
    ff.av_log_set_callback(CaptureLog);
    gLogLines.clear();
  }
  void TearDown() override { ff.av_log_set_callback(ff.av_log_default_callback); }

  // The ffmpeg tool is run with the arguments and the output path appended, and the path is
  // returned.
  std::string Make(const std::string &name, const std::vector<std::string> &args) {
    const std::string path = dir_.file(name);
    std::vector<std::string> all = args;
    all.push_back(path);
    test::Ffmpeg(all);
    return path;
  }
  // A load must succeed, and its information text is returned. A non-empty format forces that
  // demuxer.
  std::string Load(const std::string &path, const std::string &format = std::string()) {
    EXPECT_TRUE(probe_.LoadFile(path, format)) << probe_.LastError();
    return probe_.InfoText();
  }
  // The file lines every loaded file starts with, values from ffprobe.
  std::vector<std::string> FileLines(const std::string &path, const std::string &formatName,
                                     const std::string &longName) {
    // The seven lines every info text starts with, built from ffprobe's values and the probe's own
    // formatters. The bit rate is divided by 1000 as an integer, so 12345 b/s shows as "12 Kbps".
    const std::int64_t bitRate = std::stoll(FfprobeValue(path, "format=bit_rate"));
    return {"File Name: " + path,
            "Format Name: " + formatName,
            "Format Long Name: " + longName,
            "File Size: " + SizeText(static_cast<std::int64_t>(fs::file_size(path))),
            "StartTime: " + StartTimeText(Microseconds(FfprobeValue(path, "format=start_time"))),
            "Duration: " + TimeText(Microseconds(FfprobeValue(path, "format=duration"))),
            "Bit Rate: " + std::to_string(bitRate / 1000) + " Kbps"};
  }
  // The last captured line must have the level and the text plus its newline. LastError must equal
  // the text without the newline.
  void ExpectLogged(int level, const std::string &text) {
    ASSERT_FALSE(gLogLines.empty()) << text;
    EXPECT_EQ(gLogLines.back().level, level) << text;
    EXPECT_EQ(gLogLines.back().text, text + "\n");
    EXPECT_EQ(probe_.LastError(), text);
  }

  test::TempDir dir_;
  TAVProbe probe_;
};

// ---------------------------------------------------------------------------

TEST(ProbeText, FormatsSizesTimesAndRates) {
  // Up to 1024 the size is shown in bytes. Above that it is divided by 1024 with two decimals,
  // moving to the next unit only past 1024 of the current one: 1048576 is "1024.00 KB", and one
  // byte more is "1.00 MB".
  const std::pair<std::int64_t, const char *> sizes[] = {
      {0, "0 Byte"},
      {1024, "1024 Byte"},
      {1025, "1.00 KB"},
      {1048576, "1024.00 KB"},
      {1048577, "1.00 MB"},
      {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"},
      {5368709120, "5.00 GB"},
  };
  for (const auto &[bytes, text] : sizes) EXPECT_EQ(SizeText(bytes), text) << bytes;

  // Microseconds are shown as hours:minutes:seconds.milliseconds, with the fraction cut rather
  // than rounded: 59999999 gives ".999". Negative values show as zero, and hours take a third
  // digit at 100.
  const std::pair<std::int64_t, const char *> durations[] = {
      {3723004000, "01:02:03.004"}, {-1, "00:00:00.000"},      {0, "00:00:00.000"},
      {59999999, "00:00:59.999"},   {360000000000, "100:00:00.000"},
  };
  for (const auto &[t, text] : durations) EXPECT_EQ(TimeText(t), text) << t;

  // Seconds and microseconds each carry the sign. -2500000 gives "-2.-500000", and -1 gives
  // "0.-000001", the start time printed for unknown times below.
  const std::pair<std::int64_t, const char *> starts[] = {
      {1500000, "1.500000"}, {0, "0.000000"}, {-1, "0.-000001"}, {-2500000, "-2.-500000"},
      {1469933, "1.469933"},
  };
  for (const auto &[t, text] : starts) EXPECT_EQ(StartTimeText(t), text) << t;

  struct Rate {
    double value;
    const char *text;
  };
  // Whole rates print without decimals, and fractional ones with two: 23.976 gives "23.98". 90000
  // and 1200000 become "90k" and "1200k", while 90001 stays as it is.
  const Rate rates[] = {
      {25, ", 25 tbr"},           {29.97002997, ", 29.97 tbr"}, {23.976, ", 23.98 tbr"},
      {90000, ", 90k tbr"},       {1200000, ", 1200k tbr"},     {90001, ", 90001 tbr"},
      {0.5, ", 0.50 tbr"},
  };
  for (const Rate &rate : rates) EXPECT_EQ(RateText(rate.value, "tbr"), rate.text) << rate.value;
}

// A locale whose decimal point is ",", compiled into a temporary folder.
TEST(ProbeText, DecimalPointDoesNotFollowTheLocale) {
  test::TempDir folder;
  // localedef builds a de_DE UTF-8 locale in the temporary folder; where it cannot, the test is
  // skipped.
  if (test::RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", folder.file("de_DE.UTF-8")}) !=
      0)
    GTEST_SKIP() << "localedef cannot make a de_DE locale here";
  // LOCPATH lets the C library find the locale built in the folder. It is unset again before the
  // checks, after the locale scope has ended.
  setenv("LOCPATH", folder.path().c_str(), 1);
  std::string size, rate;
  {
    test::ScopedLocale locale("de_DE.UTF-8");
    size = SizeText(1025);
    rate = RateText(29.97, "tbr");
  }
  unsetenv("LOCPATH");
  EXPECT_EQ(size, "1.00 KB");
  EXPECT_EQ(rate, ", 29.97 tbr");
}

TEST(ProbeText, TimeStampsShowLocalStandardTime) {
  // The rule gives UTC+1 in winter and UTC+2 in summer. 1593604800 is 12:00 UTC, so "13:00:00"
  // rather than "14:00:00" shows that summer time is not applied.
  test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(TimeStampText(1577934245), "2020-01-02 04:04:05");  // winter: UTC+1
  EXPECT_EQ(TimeStampText(1593604800), "2020-07-01 13:00:00");  // summer: still UTC+1
}

TEST_F(Probe, DescribesAVideoAndAudioMp4) {
  TFileStreamInfo file;
  // Before any load, the numeric fields come back as -1 and the query logs at INFO.
  probe_.GetFileStreamInfo(file);  // nothing loaded yet: all unknown
  EXPECT_EQ(file.BitRate, -1);
  EXPECT_EQ(file.Timestamp, -1);
  EXPECT_EQ(file.Year, -1);
  ExpectLogged(AV_LOG_INFO, "file not loaded.");
  gLogLines.clear();

  const std::string path =
      Make("av.mp4", Join({kVideoInput, SineInput(8000), {"-c:v", "mpeg4", "-c:a", "aac"}}));
  const std::vector<std::string> lines = Lines(Load(path));
  std::vector<std::string> expected =
      FileLines(path, "mov,mp4,m4a,3gp,3g2,mj2", "QuickTime / MOV");
  ASSERT_EQ(lines.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  EXPECT_EQ(lines[4], "StartTime: 0.000000");
  EXPECT_EQ(lines[5], "Duration: 00:00:01.000");
  const std::string dump = FfprobeDump(path);
  // The stream line's head has the index, the container id in brackets, the language in
  // parentheses and the time base. The tail has the rates and the stream's own times.
  ExpectStreamLine(lines[7], "Stream #0[0x1](und), 1/10240: ", "Video: mpeg4",
                   ", 10 tbr, 10240 tbn, 10 tbc, StartTime: 0.000000, Duration: 00:00:01.000",
                   dump);
  ExpectStreamLine(lines[8], "Stream #1[0x2](und), 1/8000: ", "Audio: aac",
                   ", StartTime: 0.000000, Duration: 00:00:01.000", dump);

  EXPECT_EQ(probe_.FileName(), path);
  EXPECT_EQ(probe_.FormatName(), "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_EQ(probe_.FormatLongName(), "QuickTime / MOV");
  EXPECT_EQ(probe_.StreamCount(), 2);
  EXPECT_EQ(probe_.VideoStreamCount(), 1);
  EXPECT_EQ(probe_.AudioStreamCount(), 1);
  EXPECT_EQ(probe_.SubtitleStreamCount(), 0);
  EXPECT_EQ(probe_.FirstVideoStreamIndex(), 0);
  EXPECT_EQ(probe_.FirstAudioStreamIndex(), 1);
  EXPECT_EQ(probe_.FirstSubtitleStreamIndex(), -1);
  EXPECT_TRUE(probe_.OwnsContext());

  probe_.GetFileStreamInfo(file);
  EXPECT_EQ(file.StartTime, 0);
  EXPECT_EQ(file.Duration, 1000000);
  EXPECT_EQ(file.BitRate, std::stoi(FfprobeValue(path, "format=bit_rate")));
  EXPECT_EQ(file.Timestamp, 0);  // loaded, but no time stamp or year in the file
  EXPECT_EQ(file.Year, 0);
  EXPECT_EQ(file.Track, 0);
  EXPECT_EQ(file.Title, "");

  TVideoStreamInfo video;
  // Index -1 selects the first video stream.
  probe_.GetVideoStreamInfo(-1, video);
  // CodecName is the codec name followed by a part in parentheses.
  EXPECT_EQ(video.CodecName.rfind("mpeg4(", 0), 0u) << video.CodecName;
  EXPECT_EQ(video.CodecName.back(), ')');
  EXPECT_EQ(video.Language, "und");
  EXPECT_EQ(video.StartTimeRaw, 0);
  EXPECT_EQ(video.StartTime, 0);
  EXPECT_EQ(video.DurationRaw, std::stoll(FfprobeValue(path, "stream=duration_ts", 0)));
  EXPECT_EQ(video.Duration, 1000000);
  EXPECT_EQ(video.BitRate, std::stoi(FfprobeValue(path, "stream=bit_rate", 0)));
  EXPECT_EQ(video.Width, 64);
  EXPECT_EQ(video.Height, 48);
  EXPECT_FLOAT_EQ(video.DisplayAspect, 4.0f / 3.0f);
  EXPECT_EQ(video.PixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.FrameRateNum, 10);
  EXPECT_EQ(video.FrameRateDen, 1);

  TAudioStreamInfo audio;
  probe_.GetAudioStreamInfo(-5, audio);  // any negative index: the first audio stream
  EXPECT_EQ(audio.CodecName.rfind("aac(", 0), 0u) << audio.CodecName;
  EXPECT_EQ(audio.SampleRate, 8000);
  EXPECT_EQ(audio.Channels, 1);
  EXPECT_EQ(audio.SampleFormat, AV_SAMPLE_FMT_FLTP);
  // DurationRaw counts time-base ticks: 8000 ticks of 1/8000 s make the one-second Duration.
  EXPECT_EQ(audio.DurationRaw, 8000);
  EXPECT_EQ(audio.Duration, 1000000);
  EXPECT_GT(audio.BitRate, 0);
  // Successful queries log nothing.
  EXPECT_TRUE(gLogLines.empty());
}

TEST_F(Probe, DescribesAnMp3WithTagsAndNoVideo) {
  const std::string path = Make(
      "tags.mp3", Join({SineInput(8000),
                        {"-c:a", "libmp3lame", "-metadata", "title=A Title", "-metadata",
                         "author=Some Author", "-metadata", "comment=No comment", "-metadata",
                         "copyright=(c) Us", "-metadata", "album=Album X", "-metadata",
                         "genre=Test", "-metadata", "date=2009", "-metadata", "track=3/12"}}));
  const std::vector<std::string> lines = Lines(Load(path));
  std::vector<std::string> expected = FileLines(path, "mp3", "MP2/3 (MPEG audio layer 2/3)");
  for (const char *line : {"Title: A Title", "Author: Some Author", "Copyright: (c) Us",
                           "Comment: No comment", "Album: Album X", "Genre: Test", "Year: 2009",
                           "Track: #3"})
    expected.push_back(line);
  ASSERT_EQ(lines.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  // The MP3 stream's start time and duration are taken from ffprobe rather than fixed; only the
  // text format is the probe's.
  ExpectStreamLine(lines.back(), "Stream #0, 1/14112000: ", "Audio: mp3",
                   ", StartTime: " +
                       StartTimeText(Microseconds(FfprobeValue(path, "stream=start_time", 0))) +
                       ", Duration: " +
                       TimeText(Microseconds(FfprobeValue(path, "stream=duration", 0))),
                   FfprobeDump(path));

  TFileStreamInfo file;
  probe_.GetFileStreamInfo(file);
  EXPECT_EQ(file.Title, "A Title");
  EXPECT_EQ(file.Author, "Some Author");
  EXPECT_EQ(file.Copyright, "(c) Us");
  EXPECT_EQ(file.Comment, "No comment");
  EXPECT_EQ(file.Album, "Album X");
  EXPECT_EQ(file.Genre, "Test");
  EXPECT_EQ(file.Year, 2009);
  EXPECT_EQ(file.Track, 3);

  EXPECT_EQ(probe_.VideoStreamCount(), 0);
  EXPECT_EQ(probe_.FirstVideoStreamIndex(), -1);
  TVideoStreamInfo video;
  // Width is set first to show that a refused query overwrites the record's fields with -1.
  video.Width = 640;
  probe_.GetVideoStreamInfo(-1, video);
  ExpectLogged(AV_LOG_ERROR, "no video stream.");
  EXPECT_EQ(video.Width, -1);
  EXPECT_EQ(video.Height, -1);
  EXPECT_EQ(video.FrameRateNum, -1);
  EXPECT_EQ(video.FrameRateDen, -1);
  EXPECT_EQ(video.BitRate, -1);
  EXPECT_EQ(video.DisplayAspect, -1.0f);
  EXPECT_EQ(video.CodecName, "");
}

TEST_F(Probe, TellsTwoAudioStreamsApart) {
  const std::string path =
      Make("two.mp4", Join({SineInput(8000), SineInput(16000, 880),
                            {"-map", "0", "-map", "1", "-c:a", "aac", "-metadata:s:a:1",
                             "language=eng"}}));
  const std::vector<std::string> lines = Lines(Load(path));
  ASSERT_EQ(lines.size(), 9u);
  const std::string dump = FfprobeDump(path);
  ExpectStreamLine(lines[7], "Stream #0[0x1](und), 1/8000: ", "Audio: aac",
                   ", StartTime: 0.000000, Duration: 00:00:01.000", dump);
  ExpectStreamLine(lines[8], "Stream #1[0x2](eng), 1/16000: ", "Audio: aac",
                   ", StartTime: 0.000000, Duration: 00:00:01.000", dump);
  EXPECT_EQ(probe_.AudioStreamCount(), 2);
  EXPECT_EQ(probe_.FirstAudioStreamIndex(), 0);

  TAudioStreamInfo first, second;
  probe_.GetAudioStreamInfo(-1, first);
  // Index 1 is passed explicitly; -1 selected the first audio stream.
  probe_.GetAudioStreamInfo(1, second);
  EXPECT_EQ(first.SampleRate, 8000);
  EXPECT_EQ(first.Language, "und");
  EXPECT_EQ(second.SampleRate, 16000);
  EXPECT_EQ(second.Language, "eng");
  // 16000 ticks at a time base of 1/16000 are one second.
  EXPECT_EQ(second.DurationRaw, 16000);
}

// Audio is the first stream and video the second, so -1 must still find the video at index 1.
TEST_F(Probe, RefusesStreamsOfTheWrongKindOrIndex) {
  const std::string path =
      Make("audio-first.mp4", Join({SineInput(8000), kVideoInput,
                                    {"-map", "0:a", "-map", "1:v", "-c:v", "mpeg4", "-c:a", "aac"}}));
  const std::vector<std::string> lines = Lines(Load(path));
  ASSERT_EQ(lines.size(), 9u);
  const std::string dump = FfprobeDump(path);
  ExpectStreamLine(lines[7], "Stream #0[0x1](und), 1/8000: ", "Audio: aac",
                   ", StartTime: 0.000000, Duration: 00:00:01.000", dump);
  ExpectStreamLine(lines[8], "Stream #1[0x2](und), 1/10240: ", "Video: mpeg4",
                   ", 10 tbr, 10240 tbn, 10 tbc, StartTime: 0.000000, Duration: 00:00:01.000",
                   dump);
  EXPECT_EQ(probe_.FirstAudioStreamIndex(), 0);
  EXPECT_EQ(probe_.FirstVideoStreamIndex(), 1);

  TVideoStreamInfo video;
  probe_.GetVideoStreamInfo(-1, video);
  EXPECT_EQ(video.Width, 64);

  struct Case {
    bool audio;
    int index;
    const char *message;
  };
  // Indices are the file's stream indices. 1 is the video stream, so an audio query on it is
  // refused, and 0 is audio. 2 and 7 are beyond the file's two streams. Each refusal logs an error
  // and leaves the record's fields at -1.
  const Case cases[] = {
      {true, 1, "stream #1 is not audio stream."},
      {false, 0, "stream #0 is not video stream."},
      {true, 2, "stream index #2 is invalid."},
      {false, 7, "stream index #7 is invalid."},
  };
  for (const Case &c : cases) {
    TAudioStreamInfo audio;
    TVideoStreamInfo video;
    if (c.audio)
      probe_.GetAudioStreamInfo(c.index, audio);
    else
      probe_.GetVideoStreamInfo(c.index, video);
    ExpectLogged(AV_LOG_ERROR, c.message);
    EXPECT_EQ(audio.SampleRate, -1);
    EXPECT_EQ(video.Width, -1);
  }
}

TEST_F(Probe, ListsTheStreamsOfEachProgram) {
  const std::string path =
      Make("program.ts", Join({kVideoInput, SineInput(16000),
                               {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}}));
  const std::vector<std::string> lines = Lines(Load(path));
  const std::vector<std::string> expected =
      FileLines(path, "mpegts", "MPEG-TS (MPEG-2 Transport Stream)");
  ASSERT_EQ(lines.size(), expected.size() + 3);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  // Today's demuxer calls the program's names service provider and name.
  EXPECT_EQ(lines[7], "Program 1 FFmpeg@Service01");
  const std::string dump = FfprobeDump(path);
  auto timing = [&](int stream) {
    return ", StartTime: " +
           StartTimeText(Microseconds(FfprobeValue(path, "stream=start_time", stream))) +
           ", Duration: " + TimeText(Microseconds(FfprobeValue(path, "stream=duration", stream)));
  };
  // MPEG-2 video counts two codec ticks per frame.
  ExpectStreamLine(lines[8], "Stream #0[0x100], 1/90000: ", "Video: mpeg2video",
                   ", 10 tbr, 90k tbn, 20 tbc" + timing(0), dump);
  // The video stream's timing from ffprobe is also pinned to fixed values, so the transport
  // stream's start of 1.5 s is part of the check.
  EXPECT_EQ(timing(0), ", StartTime: 1.500000, Duration: 00:00:01.000");
  ExpectStreamLine(lines[9], "Stream #1[0x101], 1/90000: ", "Audio: mp2", timing(1), dump);
}

// The copy into MKV with -aspect 16:9 changes only the container's aspect. The line keeps the
// codec's SAR 1:1 DAR 4:3 and adds the container's PAR 4:3 DAR 16:9. DisplayAspect follows the
// container: 64×4 / (48×3) = 256/144 = 16/9.
TEST_F(Probe, RewritesTheLineWhenTheContainerChangesTheAspect) {
  const std::string source = Make("plain.mp4", Join({kVideoInput, {"-c:v", "mpeg4"}}));
  const std::string path = Make("wide.mkv", {"-i", source, "-c", "copy", "-aspect", "16:9"});
  const std::vector<std::string> lines = Lines(Load(path));
  ASSERT_FALSE(lines.empty());
  const std::string &line = lines.back();
  const std::string description = ", PAR 4:3 DAR 16:9, 10 tbr, 1k tbn, 10 tbc, StartTime: ";
  EXPECT_NE(line.find("[SAR 1:1 DAR 4:3]" + description), std::string::npos) << line;
  TVideoStreamInfo video;
  probe_.GetVideoStreamInfo(-1, video);
  EXPECT_FLOAT_EQ(video.DisplayAspect, 16.0f / 9.0f);
}

// A phone's clip: the picture is stored as coded and the track header's
// display matrix says how a player turns it. The records keep the stored
// size and tell the turn; the text tells it on a line below the stream's.
TEST_F(Probe, TellsHowAPlayerTurnsThePicture) {
  const std::string plain = Make(
      "plain.mp4", Join({kVideoInput, SineInput(8000),
                         {"-c:v", "mpeg4", "-c:a", "aac", "-movflags", "+faststart"}}));
  struct Case {
    int degrees;
    bool mirrored;
    const char *line;  // below the video stream's line; null: none
  };
  const Case cases[] = {
      {0, false, nullptr},
      {90, false, "  Rotation: 90 degrees clockwise"},
      {180, false, "  Rotation: 180 degrees clockwise"},
      {270, true, "  Rotation: 270 degrees clockwise, mirrored"},
      {0, true, "  Rotation: 0 degrees clockwise, mirrored"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.degrees) + (c.mirrored ? " mirrored" : ""));
    const std::string path = dir_.file("turned-" + std::to_string(c.degrees) +
                                       (c.mirrored ? "m" : "") + ".mp4");
    // Each case works on a fresh copy of the plain file, so only that case's matrix is in it.
    fs::copy_file(plain, path, fs::copy_options::overwrite_existing);
    test::WriteDisplayMatrix(path, c.degrees, c.mirrored);
    const std::vector<std::string> lines = Lines(Load(path));
    // Nine lines without a rotation line, ten with one; the rotation line sits at index 8, between
    // the two stream lines.
    ASSERT_EQ(lines.size(), c.line ? 10u : 9u);
    EXPECT_EQ(lines[7].rfind("Stream #0[0x1](und), 1/10240: Video: mpeg4", 0), 0u) << lines[7];
    if (c.line) {
      EXPECT_EQ(lines[8], c.line);
    }
    EXPECT_EQ(lines.back().rfind("Stream #1[0x2](und), 1/8000: Audio: aac", 0), 0u);

    TVideoStreamInfo video;
    probe_.GetVideoStreamInfo(-1, video);
    EXPECT_EQ(video.Rotation, c.degrees);
    EXPECT_EQ(video.Mirrored, c.mirrored);
    EXPECT_EQ(video.Width, 64);  // as stored
    EXPECT_EQ(video.Height, 48);
    EXPECT_FLOAT_EQ(video.DisplayAspect, 4.0f / 3.0f);
  }
  // The library reads the matrix the same way: counterclockwise degrees.
  EXPECT_EQ(FfprobeValue(dir_.file("turned-90.mp4"), "stream_side_data=rotation", 0), "-90");

  // No video stream: unknown.
  TVideoStreamInfo none;
  ASSERT_TRUE(probe_.LoadFile(Make("tone.mp4", Join({SineInput(8000), {"-c:a", "aac"}}))));
  probe_.GetVideoStreamInfo(-1, none);
  // Without a video stream, Rotation is -1 and Mirrored is false.
  EXPECT_EQ(none.Rotation, -1);
  EXPECT_FALSE(none.Mirrored);
}

// Raw MJPEG carries no times and no container bit rate.
TEST_F(Probe, PrintsUnknownTimesAndBitRate) {
  // The unknown start time -1 prints as "0.-000001", and the unknown duration as zero. A bit rate
  // of 0 prints as "N/A", and the stream tail has no StartTime at all.
  const std::string path =
      Make("unknown.mjpeg", Join({kVideoInput, {"-c:v", "mjpeg", "-f", "mjpeg"}}));
  const std::vector<std::string> lines = Lines(Load(path));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[3], "File Size: " + SizeText(static_cast<std::int64_t>(fs::file_size(path))));
  EXPECT_EQ(lines[4], "StartTime: 0.-000001");
  EXPECT_EQ(lines[5], "Duration: 00:00:00.000");
  EXPECT_EQ(lines[6], "Bit Rate: N/A");
  ExpectStreamLine(lines[7], "Stream #0, 1/1200000: ", "Video: mjpeg",
                   ", 25 tbr, 1200k tbn, 25 tbc, Duration: N/A", FfprobeDump(path));
  TFileStreamInfo file;
  probe_.GetFileStreamInfo(file);
  EXPECT_EQ(file.StartTime, -1);
  EXPECT_EQ(file.Duration, -1);
  EXPECT_EQ(file.BitRate, 0);
  TVideoStreamInfo video;
  probe_.GetVideoStreamInfo(0, video);
  EXPECT_EQ(video.StartTimeRaw, -1);
  EXPECT_EQ(video.StartTime, -1);
  EXPECT_EQ(video.Duration, -1);
}

// Any bytes are raw samples to a forced raw audio demuxer, which makes files
// of an exact size easy.
TEST_F(Probe, PrintsTheSizeOfFilesAtTheUnitBoundaries) {
  // Each file is loaded with the u8 demuxer forced, and ForceFormat reports it back.
  const std::pair<std::size_t, const char *> sizes[] = {
      {1024, "File Size: 1024 Byte"},
      {1025, "File Size: 1.00 KB"},
      {1048576, "File Size: 1024.00 KB"},
  };
  for (const auto &[bytes, line] : sizes) {
    const std::string path = dir_.file(std::to_string(bytes) + ".raw");
    WriteBytes(path, bytes);
    const std::vector<std::string> lines = Lines(Load(path, "u8"));
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Format Name: u8");
    EXPECT_EQ(lines[3], line);
    EXPECT_EQ(probe_.ForceFormat(), "u8");
  }
  // An unknown forced format fails the load, leaves the probe closed and clears the forced format.
  EXPECT_FALSE(probe_.LoadFile(dir_.file("1024.raw"), "nosuchformat"));
  EXPECT_EQ(probe_.LastError(), "Unknown input format: nosuchformat");
  EXPECT_EQ(probe_.StreamCount(), -1);
  EXPECT_EQ(probe_.ForceFormat(), "");
}

TEST_F(Probe, GivesBackANameThatNeededTheUnicodeUrl) {
  // Under the C locale, a file name with non-ASCII characters must still open. The probe gives the
  // name back exactly as passed and finds the file's size.
  test::ScopedLocale locale("C");
  const std::string path = Make("视频.mp4", Join({SineInput(8000), {"-c:a", "aac"}}));
  const std::vector<std::string> lines = Lines(Load(path));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "File Name: " + path);
  EXPECT_EQ(probe_.FileName(), path);
  EXPECT_EQ(lines[3], "File Size: " + SizeText(static_cast<std::int64_t>(fs::file_size(path))));
}

TEST_F(Probe, LeavesAnAttachedInputOpen) {
  const std::string path = Make("input.mp4", Join({kVideoInput, {"-c:v", "mpeg4"}}));
  AVFormatContext *input = nullptr;
  // The input is opened and its streams found outside the probe, so that the probe can only attach
  // it.
  ASSERT_EQ(OpenInputUrl(&input, UrlForFileName(path), nullptr, nullptr), 0);
  ASSERT_GE(ff.avformat_find_stream_info(input, nullptr), 0);
  {
    TAVProbe probe;
    // An attached context is not owned. CloseFile only detaches it, and the probe then reports no
    // file.
    probe.AttachContext(input);
    EXPECT_FALSE(probe.OwnsContext());
    EXPECT_EQ(probe.Context(), input);
    EXPECT_EQ(probe.StreamCount(), 1);
    EXPECT_EQ(probe.FirstVideoStreamIndex(), 0);
    EXPECT_EQ(Lines(probe.InfoText())[0], "File Name: " + path);
    probe.CloseFile();
    EXPECT_EQ(probe.Context(), nullptr);
    EXPECT_EQ(probe.StreamCount(), -1);
    // Attached again, the input is left to the destructor. The read after the scope shows that the
    // destructor did not close it either.
    probe.AttachContext(input);  // and once more, left to the destructor
  }
  // Still open and readable.
  AVPacket *packet = ff.av_packet_alloc();
  EXPECT_GE(ff.av_read_frame(input, packet), 0);
  ff.av_packet_free(&packet);
  // The test opened the input, so the test closes it.
  CloseInputUrl(&input);
}

TEST_F(Probe, ReportsFilesItCannotDescribe) {
  const std::string good = Make("good.mp4", Join({kVideoInput, {"-c:v", "mpeg4"}}));
  const std::string empty = dir_.file("empty.mp4");
  std::ofstream(empty).close();
  const std::string noise = dir_.file("noise.mp4");
  WriteBytes(noise, 4000);
  const std::string truncated = dir_.file("truncated.mp4");
  fs::copy_file(good, truncated);
  fs::resize_file(truncated, fs::file_size(good) / 2);
  const std::string folder = dir_.file("folder");
  fs::create_directory(folder);
  const std::string missing = dir_.file("missing.mp4");

  // Each message is the path, ": " and the reason. The truncated file is the good MP4 cut to half
  // its size.
  const std::pair<std::string, std::string> cases[] = {
      {empty, empty + ": Unknown format"},
      {noise, noise + ": Unknown format"},
      {truncated, truncated + ": Unknown format"},  // the index is at the end
      {folder, folder + ": Is a directory"},
      {missing, missing + ": no such file or directory"},
  };
  for (const auto &[path, message] : cases) {
    // Each case starts from a good load, so a failed load must also close the file that was loaded
    // before it.
    ASSERT_TRUE(probe_.LoadFile(good));
    EXPECT_FALSE(probe_.LoadFile(path)) << path;
    EXPECT_EQ(probe_.LastError(), message);
    // A failed load leaves the probe closed.
    EXPECT_EQ(probe_.Context(), nullptr);
    EXPECT_EQ(probe_.StreamCount(), -1);
    EXPECT_EQ(probe_.FirstAudioStreamIndex(), -1);
  }
}

// With nothing loaded, InfoText, FileName, FormatName, FormatLongName and GetAudioStreamInfo each
// log "file not loaded." at INFO. After the first line is cleared, exactly four lines remain.
TEST_F(Probe, QueriesWithoutAFileLogAndReturnNothing) {
  EXPECT_EQ(probe_.InfoText(), "");
  ExpectLogged(AV_LOG_INFO, "file not loaded.");
  gLogLines.clear();
  EXPECT_EQ(probe_.FileName(), "");
  EXPECT_EQ(probe_.FormatName(), "");
  EXPECT_EQ(probe_.FormatLongName(), "");
  TAudioStreamInfo audio;
  probe_.GetAudioStreamInfo(0, audio);
  EXPECT_EQ(audio.Channels, -1);
  ASSERT_EQ(gLogLines.size(), 4u);
  for (const LogLine &line : gLogLines) {
    EXPECT_EQ(line.level, AV_LOG_INFO);
    EXPECT_EQ(line.text, "file not loaded.\n");
  }
  EXPECT_EQ(probe_.LastError(), "file not loaded.");
  // All the counts and first indices are -1 while no file is loaded.
  for (int count : {probe_.StreamCount(), probe_.AudioStreamCount(), probe_.VideoStreamCount(),
                    probe_.SubtitleStreamCount(), probe_.FirstAudioStreamIndex(),
                    probe_.FirstVideoStreamIndex(), probe_.FirstSubtitleStreamIndex()})
    EXPECT_EQ(count, -1);
}

// The message names the first missing library in the order AVCodec, AVFormat, AVUtil, SwScale.
// Unbinding all four names AVCodec, and with AVCodec bound, AVFormat is named. Both LoadFile and
// AttachContext throw FFmpegException without setting LastError. The libraries are loaded again
// after each case, so every case starts with all of them bound.
TEST(ProbeLibraries, NamesTheFirstMissingLibrary) {
  ASSERT_NO_FATAL_FAILURE(test::LoadSystemLibraries());
  auto &loader = TFFmpegLoader::Instance();
  using K = TLibraryKind;
  struct Case {
    std::vector<K> unbound;
    const char *message;
  };
  const Case cases[] = {
      {{K::lkSWScale, K::lkAVUtil, K::lkAVFormat, K::lkAVCodec}, "LibAVCodec not loaded."},
      {{K::lkSWScale, K::lkAVFormat}, "LibAVFormat not loaded."},
      {{K::lkSWScale, K::lkAVUtil}, "LibAVUtil not loaded."},
      {{K::lkSWScale}, "LibSwScale not loaded."},
  };
  TAVProbe probe;
  for (const Case &c : cases) {
    // Only the kinds listed in the case are unbound; the others stay as the previous case's reload
    // left them.
    for (K kind : c.unbound) loader.UnbindLibrary(kind);
    try {
      probe.LoadFile("/nonexistent.mp4");
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const FFmpegException &error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    EXPECT_THROW(probe.AttachContext(nullptr), FFmpegException) << c.message;
    EXPECT_EQ(probe.LastError(), "");  // not set
    ASSERT_TRUE(loader.LoadLibraries(kStandardLibraries)) << loader.LastLoadError();
  }
}

}  // namespace
}  // namespace velmora
