// velmora-join --plan: the plan printed as a table or as one JSON object,
// with the road and why, and nothing written; files that cannot be opened
// and a copy that cannot be made end it with the merge's own words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "JoinToolRun.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test::RunJoin;
using test::ToolRun;

// True when part occurs anywhere in text.
bool Has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// Every test runs --plan, which must leave the output folder that Out names unmade.
class JoinPlan : public ::testing::Test {
 protected:
  // A one-second source of `size` with sound at `sampleRate` (0: none).
  std::string Source(const std::string &name, const std::string &size, int sampleRate = 44100) {
    // ffmpeg arguments for a one-second 25 fps lavfi test pattern of the given size. When the rate
    // is above 0, a sine input and the aac codec are added for sound.
    std::vector<std::string> recipe = {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=25:d=1"};
    if (sampleRate > 0)
      recipe.insert(recipe.end(),
                    {"-f", "lavfi", "-i", "sine=d=1:r=" + std::to_string(sampleRate)});
    recipe.insert(recipe.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    if (sampleRate > 0) recipe.insert(recipe.end(), {"-c:a", "aac"});
    const std::string path = dir.file(name);
    // The shared file's name is made from size, rate and extension, so b.mp4 below comes from
    // plan-320x180-0.mp4. The copy gives each test its own name in its own folder.
    fs::copy_file(test::SharedMedia("plan-" + size + "-" + std::to_string(sampleRate) +
                                        fs::path(name).extension().string(),
                                    recipe),
                  path);
    return path;
  }
  std::string Out() const { return dir.file("out"); }

  test::TempDir dir;
};

TEST_F(JoinPlan, PrintsARowPerSourceAndTheRoadAndWritesNothing) {
  // a is 4:3 with mono sound, and b is 16:9 with no sound, so each row needs a different action.
  const std::string a = Source("a.mp4", "160x120"), b = Source("b.mp4", "320x180", 0);
  const ToolRun run = RunJoin({"--plan", "-o", Out(), a, b});
  ASSERT_EQ(run.status, 0) << run.output;
  // Lines ending in a newline also pin the end of their row. b's 16:9 picture in a 320x240 frame
  // gets bands top and bottom.
  const char *lines[] = {
      "#  file   what it is",
      "1  a.mp4  MP4, H.264 160x120 (shown 4:3), 25 fps (constant), AAC 44100 Hz 1 ch, 1 s  "
      "scale to 320x240; channels 1 -> 2\n",
      "2  b.mp4  MP4, H.264 320x180 (shown 16:9), 25 fps (constant), no sound, 1 s",
      "scale to 320x240, bands top and bottom; add silence\n",
      "road: intermediates (each source is converted to an intermediate of one format",
      "estimated size: about ",
  };
  for (const char *line : lines) EXPECT_TRUE(Has(run.output, line)) << line << "\n" << run.output;
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(JoinPlan, JsonHoldsTheSourcesActionsAndTheRoad) {
  const std::string a = Source("a.mp4", "160x120"), b = Source("b.mp4", "160x120");
  // Two sources made from one recipe can be joined without re-encoding, so --copy=auto picks
  // stream-copy.
  const ToolRun run = RunJoin({"--plan", "--json", "--copy=auto", "-p", "4", "-o", Out(), a, b});
  ASSERT_EQ(run.status, 0) << run.output;
  // The JSON goes to a file so python3 can parse it and print only the fields checked below.
  const std::string file = dir.file("plan.json");
  { std::ofstream(file) << run.output; }
  std::string parsed;
  ASSERT_EQ(test::RunProgram({"python3", "-c",
                              "import json,sys; p=json.load(open(sys.argv[1])); "
                              "print(p['road'], p['status'], len(p['sources']), "
                              "p['sources'][0]['video']['width'], p['sources'][1]['actions'], "
                              "p['estimated_size'] > 0)",
                              file},
                             &parsed),
            0)
      << run.output;
  // Python prints them as stream-copy, status 0, two sources, width 160 and the second source's
  // action list; True means estimated_size is above 0.
  EXPECT_EQ(parsed, "stream-copy 0 2 160 [{'action': 'copy'}] True\n");
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(JoinPlan, SaysWhyACopyCannotBeMade) {
  const std::string a = Source("a.mp4", "160x120"), d = Source("d.mp4", "176x144");
  // d.mp4 is 176x144 against a.mp4's 160x120, which rules out a copy.
  const std::string mismatch =
      "source 2 (d.mp4) differs from the first in stream 0's picture size: 176x144, not 160x120";
  struct {
    const char *Copy;
    int Status;
    std::string Says;
  } const cases[] = {
      {"--copy=auto", 0, "road: intermediates (cannot join without re-encoding: " + mismatch + ")"},
      {"--copy", 2, "road: none (cannot join without re-encoding: " + mismatch + ")"},
  };
  for (const auto &c : cases) {
    const ToolRun run = RunJoin({"--plan", c.Copy, "-p", "4", "-o", Out(), a, d});
    EXPECT_EQ(run.status, c.Status) << run.output;
    EXPECT_TRUE(Has(run.output, c.Says)) << run.output;
  }
  // Without a copy, one pass is the road asked for.
  const ToolRun onePass = RunJoin({"--plan", "--one-pass", "-p", "4", "-o", Out(), a, d});
  EXPECT_EQ(onePass.status, 0) << onePass.output;
  EXPECT_TRUE(Has(onePass.output,
                  "road: one pass (each source is decoded once and encoded "
                  "straight into the output, without intermediates)"))
      << onePass.output;
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(JoinPlan, SmartSaysPerSourceWhetherItIsCopiedOrEncodedAndWhy) {
  const std::string a = Source("a.mp4", "160x120"), b = Source("b.mp4", "160x120");
  const std::string d = Source("d.mp4", "176x144"), quiet = Source("q.mp4", "160x120", 0);
  // Source order a, d, b, q. The rows for a, d and q are checked in the tool's own wording, and
  // b's row is not pinned.
  const ToolRun table = RunJoin({"--plan", "--copy=smart", "-p", "5", "-o", Out(), a, d, b, quiet});
  ASSERT_EQ(table.status, 0) << table.output;
  const char *lines[] = {
      "1  a.mp4", "  复制\n",
      "2  d.mp4", "  编码（与其他文件一致：尺寸不同）\n",
      "4  q.mp4", "  复制画面，编码声音（与其他文件一致：声音不同）\n",
      "road: smart (the sources that hold most of the merge are copied, the others encoded to "
      "match them)\nestimated time: about ",
  };
  for (const char *line : lines) EXPECT_TRUE(Has(table.output, line)) << line << "\n" << table.output;

  // Only a and d here, so the JSON has one copied source with a null reason, which Python prints
  // as None, and one encoded for size.
  const ToolRun json = RunJoin({"--plan", "--json", "--copy=smart", "-p", "5", "-o", Out(), a, d});
  ASSERT_EQ(json.status, 0) << json.output;
  const std::string file = dir.file("smart.json");
  { std::ofstream(file) << json.output; }
  std::string parsed;
  ASSERT_EQ(test::RunProgram({"python3", "-c",
                              "import json,sys; p=json.load(open(sys.argv[1])); "
                              "print(p['road'], [(s['road'], s['reason']) for s in p['sources']], "
                              "p['estimated_seconds'] > 0)",
                              file},
                             &parsed),
            0)
      << json.output;
  EXPECT_EQ(parsed, "smart [('copy', None), ('encode', 'size')] True\n");
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(JoinPlan, AnHdrClipIsSaidToBeConvertedAndIsNotCopied) {
  // A phone's HLG clip: HEVC 10-bit, BT.2020.
  const std::string hlg = dir.file("hlg.mp4");
  fs::copy_file(
      test::SharedMedia("plan-hlg.mp4",
                        {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=1", "-vf",
                         "zscale=tin=bt709:min=bt709:pin=bt709:t=arib-std-b67:m=bt2020nc:p=bt2020:"
                         "npl=203,format=yuv420p10le",
                         "-c:v", "libx265", "-x265-params", "log-level=error", "-color_primaries",
                         "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc"}),
      hlg);
  // The same clip twice would match, yet --copy=auto still re-encodes, because the HLG pictures
  // have to be converted to standard range.
  const ToolRun run = RunJoin({"--plan", "--copy=auto", "-o", Out(), hlg, hlg});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output, "HDR (HLG) -> SDR\n")) << run.output;
  EXPECT_TRUE(Has(run.output, "(cannot join without re-encoding: source 1 (hlg.mp4) holds HDR "
                              "(HLG) pictures"))
      << run.output;
  // One file alone still lists the range conversion among its JSON actions.
  const ToolRun json = RunJoin({"--plan", "--json", "-o", Out(), hlg});
  ASSERT_EQ(json.status, 0) << json.output;
  EXPECT_TRUE(Has(json.output, R"({"action": "to standard range", "from": "HLG"})"))
      << json.output;
}

TEST_F(JoinPlan, MoreFilesThanOnePassTakesAreMergedThroughIntermediates) {
  const std::string a = Source("a.mp4", "160x120");
  std::vector<std::string> args = {"--plan", "--one-pass", "-o", Out()};
  // 129 copies of one source, one more than the 128 that one pass takes.
  for (int i = 0; i < 129; ++i) args.push_back(a);
  const ToolRun run = RunJoin(args);
  // Too many files for one pass is not an error: the tool prints a notice, takes the intermediates
  // road and exits with 0.
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run.output,
                  "velmora-join: one pass takes at most 128 files; these 129 are "
                  "merged through intermediates"))
      << run.output;
  EXPECT_TRUE(Has(run.output, "road: intermediates (")) << run.output;
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(JoinPlan, FilesThatCannotBeOpenedEndItWithTheMergesWords) {
  const std::string a = Source("a.mp4", "160x120");
  const std::string junk = dir.file("junk.avi");
  { std::ofstream(junk) << std::string(4096, 'x'); }
  fs::create_directories(dir.file("folder"));
  const std::pair<std::string, std::string> cases[] = {
      {junk, "无法识别的音频或视频文件！" + junk},
      {dir.file("gone.mp4"), "no such file: " + dir.file("gone.mp4")},
      {dir.file("folder"), "a folder, not a media file: " + dir.file("folder")},
  };
  for (const auto &[path, message] : cases) {
    // Each bad path is tried in both the table and the JSON form, and both must end with status 2
    // and the same message.
    for (const bool json : {false, true}) {
      std::vector<std::string> args = {"--plan", "-o", Out(), a, path};
      if (json) args.insert(args.begin(), "--json");
      const ToolRun run = RunJoin(args);
      EXPECT_EQ(run.status, 2) << run.output;
      EXPECT_TRUE(Has(run.output, message)) << run.output;
      if (json) {
        // In JSON the failure is still a JSON object, with status 2 ahead of the message.
        EXPECT_TRUE(Has(run.output, "{\"status\": 2, ")) << run.output;
      }
    }
  }
  EXPECT_FALSE(fs::exists(Out()));
}

}  // namespace
}  // namespace velmora
