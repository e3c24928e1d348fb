// The smart road's choice: the sources that hold most of the merge set the
// output's parameters and are copied; every other source is encoded, for
// the first parameter in which it differs; the sound is copied only when
// every source's sound matches. And the parameter set ids that encoded
// H.264 parts must keep clear of.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "libav/FFmpegHeaders.h"
#include "merge/ParameterSetIds.h"
#include "merge/SmartChoice.h"
#include "merge/SmartRecords.h"

namespace velmora {
namespace {

// A 1080p30 H.264 High clip with AAC stereo sound, `seconds` long.
TSmartFacts Clip(int seconds) {
  TSmartFacts facts;
  facts.HasVideo = facts.HasAudio = true;
  facts.DurationUs = seconds * 1000000LL;
  TSmartVideo &v = facts.Video;
  v.Codec = "h264";
  v.Profile = 100;
  v.Level = 40;
  v.Width = 1920;
  v.Height = 1080;
  v.FrameRateNum = 30;
  v.PixelFormat = "yuv420p";
  v.Setup = "sets of one encoder setting";
  facts.Sound = {"aac", 48000, 2, "stereo", "fltp", "aac setup"};
  return facts;
}

struct ChoiceCase {
  const char *Name;
  std::function<void(TSmartFacts &)> Change;
  TSmartReason Reason;  // the changed source's
  bool Copied;          // its pictures
  bool SoundCopied;     // the whole output's sound
};

const ChoiceCase kCases[] = {
    {"matching", [](TSmartFacts &) {}, TSmartReason::None, true, true},
    {"other codec", [](TSmartFacts &f) { f.Video.Codec = "hevc"; }, TSmartReason::Codec, false, true},
    {"other size", [](TSmartFacts &f) { f.Video.Width = 1280, f.Video.Height = 720; },
     TSmartReason::Size, false, true},
    {"other profile", [](TSmartFacts &f) { f.Video.Profile = 77; }, TSmartReason::Profile, false, true},
    {"other level", [](TSmartFacts &f) { f.Video.Level = 31; }, TSmartReason::Level, false, true},
    {"other frame rate", [](TSmartFacts &f) { f.Video.FrameRateNum = 25; }, TSmartReason::FrameRate,
     false, true},
    {"the same rate written otherwise", [](TSmartFacts &f) { f.Video.FrameRateNum = 60, f.Video.FrameRateDen = 2; },
     TSmartReason::None, true, true},
    {"other pixel format", [](TSmartFacts &f) { f.Video.PixelFormat = "yuv420p10le"; },
     TSmartReason::PixelFormat, false, true},
    {"other colour", [](TSmartFacts &f) { f.Video.Primaries = 9; }, TSmartReason::Colour, false, true},
    {"other encoder setting", [](TSmartFacts &f) { f.Video.Setup = "other sets"; },
     TSmartReason::Setup, false, true},
    {"other sample rate", [](TSmartFacts &f) { f.Sound.SampleRate = 44100; }, TSmartReason::Sound,
     true, false},
    {"no sound", [](TSmartFacts &f) { f.HasAudio = false; }, TSmartReason::Sound, true, false},
    {"no pictures", [](TSmartFacts &f) { f.HasVideo = false; }, TSmartReason::NoPicture, false, true},
};

TEST(SmartChoice, AShortSourceIsCopiedOrEncodedForItsFirstDifference) {
  for (const ChoiceCase &c : kCases) {
    // The changed source first, in the middle and last.
    for (int at = 0; at < 3; ++at) {
      SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(at));
      std::vector<TSmartFacts> sources = {Clip(60), Clip(60), Clip(60)};
      sources[at] = Clip(30);
      c.Change(sources[at]);
      const TSmartChoice choice = ChooseSmartParts(sources);
      // A source unlike the others is never the model.
      EXPECT_TRUE(c.Reason == TSmartReason::None || choice.Model != at) << choice.Model;
      ASSERT_EQ(choice.Parts.size(), 3u);
      EXPECT_EQ(choice.Parts[at].Reason, c.Reason);
      EXPECT_EQ(choice.Parts[at].Copied, c.Copied);
      EXPECT_EQ(choice.SoundCopied, c.SoundCopied);
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(k == at || choice.Parts[k].Copied) << k;
      EXPECT_EQ(choice.Encoded(), c.Copied ? 0 : 1);
    }
  }
}

TEST(SmartChoice, TheModelIsTheGroupThatHoldsMostOfTheDuration) {
  TSmartFacts big = Clip(100);
  big.Video.Width = 1280, big.Video.Height = 720;
  // One long 720p source outweighs two short 1080p ones.
  TSmartChoice choice = ChooseSmartParts({Clip(40), big, Clip(40)});
  EXPECT_EQ(choice.Model, 1);
  EXPECT_EQ(choice.Parts[0].Reason, TSmartReason::Size);
  EXPECT_EQ(choice.Parts[2].Reason, TSmartReason::Size);
  // Three of them outweigh it; on a tie the earliest group wins.
  choice = ChooseSmartParts({Clip(40), big, Clip(40), Clip(40)});
  EXPECT_EQ(choice.Model, 0);
  choice = ChooseSmartParts({Clip(50), big, Clip(50)});
  EXPECT_EQ(choice.Model, 0);
  // Without pictures nothing can be copied.
  TSmartFacts sound = Clip(10);
  sound.HasVideo = false;
  EXPECT_EQ(ChooseSmartParts({sound}).Model, -1);
}

// Every output is of the standard range: an HDR source anywhere in the list,
// copied or not, sends the merge through one pass, which tone-maps it.
TEST(SmartChoice, AnHdrSourceTakesTheMergeThroughOnePass) {
  const struct {
    int Transfer;
    const char *Kind;
  } kinds[] = {{AVCOL_TRC_ARIB_STD_B67, "HLG"}, {AVCOL_TRC_SMPTE2084, "PQ"}};
  for (const auto &kind : kinds) {
    for (int hdr = 0; hdr < 3; ++hdr) {
      std::vector<TSmartFacts> facts = {Clip(10), Clip(10), Clip(10)};
      facts[hdr].Video.Transfer = kind.Transfer;
      const std::string why = SmartRefusal(facts, ChooseSmartParts(facts), ".mp4");
      EXPECT_NE(why.find("source " + std::to_string(hdr + 1) + " holds HDR (" + kind.Kind + ")"),
                std::string::npos)
          << why;
    }
  }
}

// An H.264 setup's sets, in an avcC record or after start codes.
std::string AvcRecord(const std::vector<std::string> &sps, const std::vector<std::string> &pps) {
  std::string record = {1, 100, 0, 40, char(0xFF), char(0xE0 | sps.size())};
  for (const std::string &set : sps) record += std::string{char(set.size() >> 8), char(set.size())} + set;
  record += char(pps.size());
  for (const std::string &set : pps) record += std::string{char(set.size() >> 8), char(set.size())} + set;
  return record;
}

TEST(ParameterSetIds, EncodedPartsTakeAnIdTheCopiedSetsLeaveFree) {
  // SPS: header, profile 100, flags, level 40, then the id as ue(v):
  // "1" is 0, "010" is 1, "011" is 2. PPS: its id, then its SPS's id.
  const std::string sps0 = {0x67, 100, 0, 40, char(0x80)};
  const std::string sps1 = {0x67, 100, 0, 40, 0x40};
  const std::string pps0 = {0x68, char(0xC0)};  // pps 0 of sps 0
  const std::string pps2 = {0x68, 0x60};        // "011": pps 2
  struct {
    const char *Name;
    std::string Setup;
    std::set<int> Sequence, Picture;
    int Free;
  } const cases[] = {
      {"one pair", AvcRecord({sps0}, {pps0}), {0}, {0}, 1},
      {"several sets", AvcRecord({sps0, sps1}, {pps0, pps2}), {0, 1}, {0, 2}, 3},
      {"start codes", std::string("\0\0\0\1", 4) + sps1 + std::string("\0\0\1", 3) + pps2, {1}, {2}, 3},
      {"no setup", "", {}, {}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TParameterSetIds ids = H264ParameterSetIds(c.Setup);
    EXPECT_EQ(ids.Sequence, c.Sequence);
    EXPECT_EQ(ids.Picture, c.Picture);
    EXPECT_EQ(FreeParameterSetId(ids), c.Free);
  }
  TParameterSetIds full;
  for (int id = 0; id < 32; ++id) full.Sequence.insert(id);
  EXPECT_EQ(FreeParameterSetId(full), -1);
}

}  // namespace
}  // namespace velmora
