// Merges of sources as people have them, one table of sources per property,
// through the intermediates and in one pass: every flash of the output must
// meet its beep at every joint, both tracks must cover the whole output, and
// pictures must stand upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "JobFixture.h"
#include "RealSources.h"
#include "libav/FFmpegLoader.h"
#include "media/UnicodeProtocol.h"

namespace velmora {
namespace {

using test::JobFixture;
using test::TRealSource;

// Sound ahead of or behind its picture by more than this is noticed.
constexpr double kSyncBound = 0.045;
constexpr int kMp4H264 = 5;
// How far a flash or a beep may land from its place on the joined time
// line: the sync bound and one output picture.
constexpr double kPlaceBound = kSyncBound + 0.04;

std::vector<std::string> Codecs(const char *video, const char *audio) {
  std::vector<std::string> codecs;
  if (*video) codecs.insert(codecs.end(), {"-c:v", video});
  if (*audio) codecs.insert(codecs.end(), {"-c:a", audio});
  return codecs;
}

TRealSource Clip(const std::string &name, const std::string &rate, int sampleRate, int channels,
                 std::vector<std::string> codecs, double seconds = 5) {
  TRealSource s;
  s.Name = name;
  s.Rate = rate;
  s.SampleRate = sampleRate;
  s.Channels = channels;
  s.Codecs = std::move(codecs);
  s.Seconds = seconds;
  return s;
}

TRealSource With(TRealSource s, std::vector<std::string> extra, std::string timing = "") {
  s.Extra = std::move(extra);
  s.TimingFilter = std::move(timing);
  return s;
}

struct TMergeCase {
  const char *Name;
  std::vector<TRealSource> Sources;
};

std::vector<TMergeCase> SyncCases() {
  const auto h264aac = Codecs("libx264", "aac");
  std::vector<TRealSource> shortClips;
  for (int i = 0; i < 30; ++i)
    shortClips.push_back(Clip("s" + std::to_string(i) + ".mp4", i % 2 ? "30" : "25",
                              i % 3 ? 44100 : 48000, 2, h264aac, 2));
  return {
      {"MixedFrameRates",
       {Clip("a.mp4", "24000/1001", 48000, 2, h264aac),
        Clip("b.mp4", "30000/1001", 48000, 2, h264aac), Clip("c.mp4", "60", 48000, 2, h264aac),
        Clip("d.mp4", "25", 48000, 2, h264aac),
        With(Clip("e.mp4", "30", 48000, 2, h264aac), {"-vsync", "vfr"},
             "setpts='N/30/TB+0.012*sin(N)/TB'")}},
      {"MixedSoundFormats",
       {Clip("a.mp4", "25", 48000, 6, h264aac),
        Clip("b.mkv", "25", 44100, 2, Codecs("libx264", "libmp3lame")),
        Clip("c.avi", "25", 22050, 1, Codecs("mpeg4", "pcm_s16le")),
        Clip("d.mkv", "25", 44100, 2, Codecs("libx264", "libvorbis")),
        Clip("e.mkv", "25", 48000, 2, Codecs("libx264", "libopus")),
        Clip("f.mkv", "25", 32000, 1, Codecs("libx264", "flac"))}},
      {"PhoneAndCameraCodecs",
       {With(Clip("a.mov", "30", 48000, 2, Codecs("libx265", "aac")), {"-tag:v", "hvc1"}),
        With(Clip("b.mp4", "30", 44100, 2, h264aac), {"-bf", "3"}),
        Clip("c.webm", "30", 48000, 2, Codecs("libvpx-vp9", "libopus")),
        With(Clip("d.ts", "25", 48000, 2, Codecs("libx264", "mp2")),
             {"-output_ts_offset", "600", "-f", "mpegts"}),
        With(Clip("e.mp4", "25", 48000, 2, h264aac),
             {"-pix_fmt", "yuv420p10le", "-profile:v", "high10"}),
        With(Clip("f.mov", "25", 48000, 2, Codecs("prores_ks", "pcm_s16le")),
             {"-pix_fmt", "yuv422p10le"}),
        Clip("g.mp4", "30", 48000, 2, Codecs("libsvtav1", "libopus"))}},
      {"ThirtyShortClips", shortClips},
      {"ClipsWithoutSoundOrPicture",
       {Clip("a.mp4", "25", 44100, 2, h264aac), Clip("b.mp4", "30", 0, 0, Codecs("libx264", "")),
        Clip("c.mp3", "", 44100, 2, Codecs("", "libmp3lame")),
        Clip("d.mp4", "25", 48000, 2, h264aac)}},
      {"SilentClipFirst",
       {Clip("a.mp4", "25", 0, 0, Codecs("libx264", "")), Clip("b.mp4", "25", 44100, 2, h264aac)}},
      // Lengths the containers only guess or do not tell: an MP3 of varying
      // bit rate without a length header, a raw H.264 stream.
      {"GuessedLengths",
       {With(Clip("guessed.mp3", "", 44100, 2, Codecs("", "libmp3lame")),
             {"-q:a", "0", "-write_xing", "0"}),
        Clip("raw.h264", "25", 0, 0, Codecs("libx264", "")),
        Clip("after.mp4", "25", 44100, 2, h264aac)}},
  };
}

const char *RoadName(TMergeRoad road) { return road == TMergeRoad::OnePass ? "_OnePass" : ""; }

// The tests of this file through both roads of a re-encoding merge.
class BothRoads : public JobFixture {
 protected:
  TMergeRoad road = TMergeRoad::Intermediates;
  // The MP4/H.264 plan of `files` on the test's road.
  TMergePlan RoadPlan(const std::vector<std::string> &files) const {
    TMergePlan plan = Plan(kMp4H264, files);
    plan.Road = road;
    return plan;
  }
};

class RealSourceMergeTest
    : public BothRoads,
      public ::testing::WithParamInterface<std::tuple<TMergeCase, TMergeRoad>> {
 protected:
  void SetUp() override {
    BothRoads::SetUp();
    road = std::get<1>(GetParam());
  }
  // Merges the sources into the MP4/H.264 preset and measures the output.
  test::TSyncMeasure Merge(const std::vector<TRealSource> &sources) {
    std::vector<std::string> files;
    for (const TRealSource &s : sources)
      files.push_back(CopyToSources(s.Name, test::MakeRealSource(s)));
    TMergePlan plan = RoadPlan(files);
    // Decoders that run several pictures at once give them late, as they do
    // on the command line by default.
    plan.CodecThreads = 2;
    result = Run(plan);
    EXPECT_EQ(result.Outcome, TMergeOutcome::Done)
        << int(result.Failure) << " " << result.FinalSetupError << result.FinalError;
    return test::MeasureMerge(result.OutputPath, sources);
  }
  TMergeResultRecord result;
};

double TotalSeconds(const std::vector<TRealSource> &sources) {
  return std::accumulate(sources.begin(), sources.end(), 0.0,
                         [](double sum, const TRealSource &s) { return sum + s.Seconds; });
}

TEST_P(RealSourceMergeTest, EveryFlashMeetsItsBeepAndBothTracksCoverTheOutput) {
  const TMergeCase &c = std::get<0>(GetParam());
  const test::TSyncMeasure m = Merge(c.Sources);
  std::string figures;
  for (std::size_t i = 0; i < m.Expected.size(); ++i) {
    const TRealSource &source = c.Sources[i / 2];
    // Every picture and every sound is where its source puts it.
    if (!source.Rate.empty()) {
      EXPECT_NEAR(m.Flashes[i], m.Expected[i], kPlaceBound) << "flash " << i;
    }
    if (source.SampleRate > 0) {
      EXPECT_NEAR(m.Beeps[i], m.Expected[i], kPlaceBound) << "beep " << i;
    }
    char line[96];
    if (m.Flashes[i] >= 0 && m.Beeps[i] >= 0)
      std::snprintf(line, sizeof line, " %.0f", (m.Flashes[i] - m.Beeps[i]) * 1000);
    else
      std::snprintf(line, sizeof line, " -");
    figures += line;
  }
  const double largest = test::LargestSyncError(m);
  RecordProperty("largest_sync_error_ms", std::to_string(std::lround(largest * 1000)));
  std::printf("%s%s: largest %.0f ms; flash - beep (ms):%s\n", c.Name, RoadName(road),
              largest * 1000, figures.c_str());
  std::printf("  video %.3f..%.3f audio %.3f..%.3f of %.3f\n", m.VideoStart, m.VideoEnd,
              m.AudioStart, m.AudioEnd, TotalSeconds(c.Sources));
  EXPECT_LE(largest, kSyncBound);
  EXPECT_EQ(m.DecodeErrors, 0);
  const double total = TotalSeconds(c.Sources);
  EXPECT_NEAR(m.VideoStart, 0, 0.045);
  EXPECT_NEAR(m.AudioStart, 0, 0.045);
  EXPECT_NEAR(m.VideoEnd, total, 0.045);  // no picture lost or added at a joint
  EXPECT_NEAR(m.AudioEnd, total, 0.1);
}

const auto kRoads = ::testing::Values(TMergeRoad::Intermediates, TMergeRoad::OnePass);

INSTANTIATE_TEST_SUITE_P(Sources, RealSourceMergeTest,
                         ::testing::Combine(::testing::ValuesIn(SyncCases()), kRoads),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  RoadName(std::get<1>(info.param));
                         });

// A phone's clip as stored with its display matrix, and how it must look.
struct TTurnCase {
  const char *Name;
  int Rotation;
  bool Flip;
  const char *Size;    // as it should be seen
  double ShownAspect;  // of the picture seen, inside its bands
};

const TTurnCase kTurnCases[] = {
    {"PortraitPhoneClip", 90, false, "180x320", 180.0 / 320},
    {"UpsideDown", 180, false, "320x240", 320.0 / 240},
    {"PortraitTurnedLeft", 270, false, "180x320", 180.0 / 320},
    {"Mirrored", 0, true, "320x240", 320.0 / 240},
};

class TurnedSourceTest : public BothRoads,
                         public ::testing::WithParamInterface<std::tuple<TTurnCase, TMergeRoad>> {
 protected:
  void SetUp() override {
    BothRoads::SetUp();
    road = std::get<1>(GetParam());
  }
};

// A turned clip joined after a plain landscape clip must stand upright (the
// white bars along its top and left edges) with its own shape, bands beside
// it, and keep its sound with its pictures.
TEST_P(TurnedSourceTest, StandsUprightWithItsOwnShape) {
  const TTurnCase &c = std::get<0>(GetParam());
  TRealSource turned =
      Clip(std::string(c.Name) + ".mp4", "25", 44100, 2, Codecs("libx264", "aac"), 3);
  turned.Size = c.Size;
  turned.Rotation = c.Rotation;
  turned.Flip = c.Flip;
  turned.Extra = {"-movflags", "+faststart"};
  const std::vector<TRealSource> sources = {
      Clip("plain.mp4", "25", 44100, 2, Codecs("libx264", "aac"), 3), turned};
  std::vector<std::string> files;
  for (const TRealSource &s : sources)
    files.push_back(CopyToSources(s.Name, test::MakeRealSource(s)));
  const TMergeResultRecord result = Run(RoadPlan(files));
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.FinalError;
  const test::TSyncMeasure m = test::MeasureMerge(result.OutputPath, sources);
  ASSERT_EQ(m.Edges.size(), 2u);
  for (const test::TSyncMeasure::TEdges &e : m.Edges) {
    EXPECT_GT(e.Top, 150) << "top edge";
    EXPECT_GT(e.Left, 150) << "left edge";
    EXPECT_LT(e.Bottom, 120) << "bottom edge";
    EXPECT_LT(e.Right, 120) << "right edge";
  }
  EXPECT_NEAR(m.Edges[1].Aspect, c.ShownAspect, 0.06);
  EXPECT_LE(test::LargestSyncError(m), kSyncBound);
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedSourceTest,
                         ::testing::Combine(::testing::ValuesIn(kTurnCases), kRoads),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  RoadName(std::get<1>(info.param));
                         });

// A clip whose pictures cannot be decoded fails its own row with the
// reason, the others convert (through the intermediates), and the merge
// says which source is missing instead of passing off a frozen picture over
// silence as that source.
class DamagedSourceTest : public BothRoads, public ::testing::WithParamInterface<TMergeRoad> {
 protected:
  TMergeResultRecord result;
};

TEST_P(DamagedSourceTest, FailsWithItsReason) {
  road = GetParam();
  TRealSource damaged = Clip("damaged.3gp", "15", 0, 0, Codecs("h263", ""), 3);
  damaged.Size = "176x144";
  damaged.Extra = {"-movflags", "+faststart"};
  damaged.Damaged = true;
  const std::vector<TRealSource> sources = {
      Clip("a.mp4", "25", 44100, 2, Codecs("libx264", "aac"), 3), damaged,
      Clip("c.mp4", "25", 44100, 2, Codecs("libx264", "aac"), 3)};
  std::vector<std::string> files;
  for (const TRealSource &s : sources)
    files.push_back(CopyToSources(s.Name, test::MakeRealSource(s)));
  result = Run(RoadPlan(files));
  EXPECT_EQ(result.Outcome, TMergeOutcome::Failed);
  ASSERT_EQ(result.Sources.size(), 3u);
  EXPECT_EQ(result.Sources[0].Error, "");
  // Its own task's first input, or the second input of the one-pass task.
  const std::string reason = road == TMergeRoad::OnePass
                                 ? "Cannot decode input stream #1.0 (Video)"
                                 : "Cannot decode input stream #0.0 (Video)";
  EXPECT_NE(result.Sources[1].Error.find(reason), std::string::npos) << result.Sources[1].Error;
  EXPECT_EQ(result.Sources[2].Error, "");
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
  const std::vector<TSourceStatus> statuses = events.Sources();
  EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](const TSourceStatus &s) {
    return s.Index == 1 && s.State == TSourceState::Failed;
  }));
}

INSTANTIATE_TEST_SUITE_P(Roads, DamagedSourceTest, kRoads, [](const auto &info) {
  return std::string("Road") + RoadName(info.param);
});

// A camera's 10-bit 4:2:2 ProRes and a phone's 10-bit H.264 first in the
// list still give an H.264 file of 8-bit 4:2:0 pictures, which browsers and
// devices play (left alone the encoder would keep the first's format).
class DeepColourSourceTest : public BothRoads, public ::testing::WithParamInterface<TMergeRoad> {};

TEST_P(DeepColourSourceTest, GiveAnOutputEveryPlayerDecodes) {
  road = GetParam();
  const std::vector<TRealSource> sources = {
      With(Clip("camera.mov", "25", 48000, 2, Codecs("prores_ks", "pcm_s16le"), 1),
           {"-pix_fmt", "yuv422p10le"}),
      With(Clip("phone.mp4", "25", 48000, 2, Codecs("libx264", "aac"), 1),
           {"-pix_fmt", "yuv420p10le", "-profile:v", "high10"})};
  std::vector<std::string> files;
  for (const TRealSource &s : sources)
    files.push_back(CopyToSources(s.Name, test::MakeRealSource(s)));
  const TMergeResultRecord result = Run(RoadPlan(files));
  ASSERT_EQ(result.Outcome, TMergeOutcome::Done) << result.FinalError;
  AVFormatContext *raw = nullptr;
  ASSERT_GE(OpenInputUrl(&raw, UrlForFileName(result.OutputPath), nullptr, nullptr), 0);
  const InputContextPtr file(raw);
  ASSERT_GE(ff.avformat_find_stream_info(file.get(), nullptr), 0);
  const int video = ff.av_find_best_stream(file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  ASSERT_GE(video, 0);
  const AVCodecParameters *codec = file->streams[video]->codecpar;
  EXPECT_EQ(codec->codec_id, AV_CODEC_ID_H264);
  EXPECT_EQ(codec->format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(codec->profile, FF_PROFILE_H264_HIGH);
}

INSTANTIATE_TEST_SUITE_P(Roads, DeepColourSourceTest, kRoads, [](const auto &info) {
  return std::string("Road") + RoadName(info.param);
});

}  // namespace
}  // namespace velmora
