// velmora-join, the merge without a display: a merge of three sources and
// its report, values named by text or by number, refused command lines,
// Ctrl+C during the sources, existing outputs, and two merges into one
// folder at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "JoinToolRun.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test::RunJoin;
using test::ToolRun;

// Runs ffprobe with errors only and prints each requested entry's value on its own line, without
// section wrappers or keys (nw=1:nk=1). The exit status of RunProgram is ignored, so a probe that
// fails shows up only as text that then fails the caller's comparison.
std::string Probe(const std::string &path, const std::string &entries) {
  std::string text;
  test::RunProgram(
      {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1:nk=1", path},
      &text);
  return text;
}

// Each test gets its own TempDir, and every path the tests build lies inside it.
class JoinTool : public ::testing::Test {
 protected:
  // A one-second source named `name` (its container follows the name).
  std::string Source(const std::string &name, const std::string &size = "160x120",
                     double seconds = 1) {
    // The cached media is keyed by size, length and extension, so each container and size is made
    // once and then copied. For example, Source("b.mkv") asks for "join-160x120-1.000000.mkv",
    // because std::to_string(1.0) gives "1.000000". The picture is lavfi's testsrc2 at 25 frames/s
    // with a sine tone of the same length.
    const std::string path = dir.file(name);
    fs::copy_file(
        test::SharedMedia(
            "join-" + size + "-" + std::to_string(seconds) + fs::path(name).extension().string(),
            {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=25:d=" + std::to_string(seconds), "-f",
             "lavfi", "-i", "sine=d=" + std::to_string(seconds)}),
        path);
    return path;
  }
  // A path inside the "out" folder that most tests pass to -o.
  std::string Out(const std::string &name) const { return dir.file("out/" + name); }

  test::TempDir dir;
};

// The three sources differ in container and, for c.mp4, in picture size. The output takes its name
// from the first source, ALL_ plus a.avi.
TEST_F(JoinTool, MergesThreeSourcesAndReportsEachStepOnPlainLines) {
  const ToolRun run = RunJoin(
      {"-o", dir.file("out"), Source("a.avi"), Source("b.mkv"), Source("c.mp4", "176x144")});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(Out("ALL_a.avi")));
  // ffprobe prints one codec per stream in stream order, so this pins both the video codec and the
  // audio codec and the order they come in.
  EXPECT_EQ(Probe(Out("ALL_a.avi"), "stream=codec_name"), "mpeg4\nmp3\n");
  // Not on a terminal: one line per step, no drawing.
  EXPECT_NE(run.output.find("[1/3] a.avi: done in "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[3/3] c.mp4: done in "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[join] ended after "), std::string::npos) << run.output;
  // An ESC byte would mean terminal control sequences, which the tool must not write when its
  // output is a pipe.
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  // The search starts at size()-2 so the trailing newline is skipped and last holds the final
  // line. For "x\ny\n" (size 4), rfind('\n', 2) finds index 1, and the substring from index 2 is
  // "y\n".
  const std::string last = run.output.substr(run.output.rfind('\n', run.output.size() - 2) + 1);
  // rfind(prefix, 0) == 0 is a starts-with test. Three one-second sources give a duration that
  // starts with "3.".
  EXPECT_EQ(last.rfind("output: " + Out("ALL_a.avi") + ", duration 3.", 0), 0u) << last;
  EXPECT_NE(last.find(" bytes"), std::string::npos) << last;
  // Only the output is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), fs::directory_iterator()), 1);
}

// The options are given partly as an entry's text and partly as a number. The run passes only if
// the tool accepts each of them.
TEST_F(JoinTool, TakesBoxEntriesByTheirTextOrTheirNumber) {
  const ToolRun run =
      RunJoin({"--preset", "MKV", "--video-quality", "816", "--size", "176x144", "--frame-rate",
               "25.00", "--aspect", "16:9", "--audio-quality", "音频质量一般", "--after", "none",
               "-o", dir.file("out"), Source("a.avi")});
  ASSERT_EQ(run.status, 0) << run.output;
  // The requested size reaching the output shows that the --size entry was accepted and applied.
  EXPECT_EQ(Probe(Out("ALL_a.mkv"), "stream=width,height"), "176\n144\n");
}

// Chapters as ffprobe lists them: start, end and title of each.
struct Chapter {
  // Seconds from the start of the file, as ffprobe prints them.
  double start, end;
  // The rest of its line, so titles with spaces stay whole.
  std::string title;
};
// ffprobe prints each chapter as three lines: start, end and title. The two numbers are read with
// >>, std::ws skips the newline after them, and getline takes the whole title. The loop stops at
// the first failed read, so a file without chapters gives an empty vector.
std::vector<Chapter> Chapters(const std::string &path) {
  std::istringstream lines(Probe(path, "chapter=start_time,end_time:chapter_tags=title"));
  std::vector<Chapter> chapters;
  Chapter c;
  while (lines >> c.start >> c.end && std::getline(lines >> std::ws, c.title))
    chapters.push_back(c);
  return chapters;
}

TEST_F(JoinTool, OutputsThatHoldChaptersGetOnePerSourceWhereItStarts) {
  struct Case {
    std::vector<std::string> options;
    std::string output;
    bool chapters;
  };
  // Presets 32 and 4 give MKV and MP4 outputs, which are expected to hold chapters. Preset 0 gives
  // AVI, which holds none, and --no-chapters must remove them from MKV as well.
  const Case cases[] = {
      {{"-p", "32"}, "ALL_a.mkv", true},
      {{"-p", "4"}, "ALL_a.mp4", true},
      {{"-p", "0"}, "ALL_a.avi", false},
      {{"-p", "32", "--no-chapters"}, "ALL_a.mkv", false},
  };
  // The middle source lasts two seconds and has a space in its name. This makes the chapter starts
  // unevenly spaced and puts a title with a space through Chapters().
  const std::vector<std::string> sources = {Source("a.avi"), Source("second part.mkv", "160x120", 2),
                                            Source("c.mp4", "176x144")};
  // The running sums of the sources' durations as ffprobe gives them.
  std::vector<double> starts = {0};
  // starts ends with four values: 0 and then each running sum, roughly 0, 1, 3 and 4. Chapter i is
  // checked against starts[i], and the last value is the total that the final chapter must end at.
  for (const std::string &source : sources)
    starts.push_back(starts.back() + std::stod(Probe(source, "format=duration")));
  // Each title is its source's file name without the extension.
  const char *titles[] = {"a", "second part", "c"};
  for (const Case &c : cases) {
    // &c - cases is the case's index, so the runs write to out0 through out3. Sharing one folder
    // would give later outputs different names.
    const std::string folder = dir.file("out" + std::to_string(&c - cases));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", folder});
    args.insert(args.end(), sources.begin(), sources.end());
    const ToolRun run = RunJoin(args);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Chapter> chapters = Chapters(folder + "/" + c.output);
    // Cases that must have no chapters stop here, before the count and timing checks.
    if (!c.chapters) {
      EXPECT_TRUE(chapters.empty()) << c.output;
      continue;
    }
    ASSERT_EQ(chapters.size(), 3u) << c.output;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      EXPECT_NEAR(chapters[i].start, starts[i], 0.04) << c.output << " " << i;  // one frame at 25/s
      EXPECT_EQ(chapters[i].title, titles[i]) << c.output;
    }
    // The last chapter must run to the end of the merge, within one frame.
    EXPECT_NEAR(chapters.back().end, starts.back(), 0.04) << c.output;
  }
}

// One grey picture of an output at `seconds`, row by row.
struct Picture {
  // Filled from ffprobe's width and height lines; the default of 0 stays if the probe printed
  // nothing.
  int width = 0, height = 0;
  // One byte per pixel, row after row, as ffmpeg wrote them in the gray pixel format.
  std::string luma;
  // The cast to unsigned char keeps values from 128 to 255 positive. The pixel sits at row-major
  // index y * width + x.
  int At(int x, int y) const { return static_cast<unsigned char>(luma[y * width + x]); }
  // The average luma of one row, used to tell black bands (below 40) from grey picture.
  double RowMean(int y) const {
    double sum = 0;
    for (int x = 0; x < width; ++x) sum += At(x, y);
    return sum / width;
  }
};
// Reads the size with ffprobe, has ffmpeg decode the frame at `seconds` into `raw` as gray bytes,
// and loads that file. Callers check that luma holds width * height bytes before indexing, because
// a failed decode leaves a short or missing file.
Picture PictureAt(const std::string &path, double seconds, const std::string &raw) {
  Picture picture;
  std::istringstream size(Probe(path, "stream=width,height"));
  size >> picture.width >> picture.height;
  // -ss before -i seeks in the input, and -y lets the same raw path be written again.
  test::RunProgram({"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(seconds), "-i", path,
                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", raw},
                   nullptr);
  std::ifstream in(raw, std::ios::binary);
  picture.luma.assign(std::istreambuf_iterator<char>(in), {});
  return picture;
}

TEST_F(JoinTool, PicturesKeepTheirShapeWithBlackBandsOrFillTheFrameWhenStretched) {
  // A white circle on grey in a 16:9 picture, then a grey 4:3 picture.
  const std::string wide = dir.file("wide.mkv");
  // A 320x180 grey picture with a white disc of radius H/3, 60 lines, at its centre: luma 235 on
  // 128, with neutral chroma.
  fs::copy_file(test::SharedMedia("join-circle-16x9.mkv",
                                  {"-f", "lavfi", "-i",
                                   "color=c=0x808080:s=320x180:r=25:d=1,format=yuv420p,"
                                   "geq=lum='if(lt(hypot(X-W/2,Y-H/2),H/3),235,128)':cb=128:cr=128",
                                   "-f", "lavfi", "-i", "sine=d=1"}),
                wide);
  const std::string narrow = dir.file("narrow.mkv");
  // A plain grey 4:3 picture. It should fill the output frame with no bands in either fit mode.
  fs::copy_file(test::SharedMedia("join-grey-4x3.mkv",
                                  {"-f", "lavfi", "-i", "color=c=0x808080:s=160x120:r=25:d=1",
                                   "-f", "lavfi", "-i", "sine=d=1"}),
                narrow);
  struct Case {
    std::string fit;
    int band;           // black lines above and below the wide picture
    double roundness;   // the circle's width / height
  };
  // 320x180 in 320x240 at 4:3: a 180-line picture with 30 lines above and below.
  const Case cases[] = {{"pad", 30, 1.0}, {"stretch", 0, 0.75}};
  // With "stretch", the 180 lines are scaled to 240 while the width stays 320. The disc becomes
  // about 120 wide by 160 high, and 120 / 160 = 0.75.
  for (const Case &c : cases) {
    const std::string folder = dir.file(c.fit);
    // Preset 0 gives an AVI output, named after the first source, wide.mkv.
    const ToolRun run = RunJoin({"-p", "0", "--fit", c.fit, "-o", folder, wide, narrow});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string out = folder + "/ALL_wide.avi";
    const std::string frame = Probe(out, "stream=width,height,display_aspect_ratio");
    // A starts-with test on width, height and display aspect, in the order they were asked for.
    EXPECT_EQ(frame.rfind("320\n240\n4:3\n", 0), 0u) << frame;

    const Picture first = PictureAt(out, 0.5, dir.file(c.fit + "-wide.gray"));
    // 320 * 240 bytes, one per pixel. A short decode stops here, before At() could read past the
    // end.
    ASSERT_EQ(first.luma.size(), 320u * 240u) << c.fit;
    int top = 0, bottom = 0;
    while (top < first.height && first.RowMean(top) < 40) ++top;
    while (bottom < first.height && first.RowMean(first.height - 1 - bottom) < 40) ++bottom;
    // top and bottom count the rows at each edge whose mean is below 40. Padding should give 30
    // each, stretching 0, within 2 rows for scaling blur.
    EXPECT_NEAR(top, c.band, 2) << c.fit;
    EXPECT_NEAR(bottom, c.band, 2) << c.fit;
    // The bounds start inverted, so the first bright pixel sets them all. If no pixel is above
    // 190, right stays -1 and the ASSERT below stops the case.
    int left = first.width, right = -1, high = first.height, low = -1;
    for (int y = 0; y < first.height; ++y)
      for (int x = 0; x < first.width; ++x)
        if (first.At(x, y) > 190) {
          left = std::min(left, x), right = std::max(right, x);
          high = std::min(high, y), low = std::max(low, y);
        }
    ASSERT_GT(right, left) << c.fit;
    // The sizes are inclusive pixel counts. A padded disc is about 121 by 121, giving 1.0; a
    // stretched one is about 121 by 161, giving about 0.75.
    const double roundness = static_cast<double>(right - left + 1) / (low - high + 1);
    // The tolerance is 3% of the expected ratio, to allow for the disc's edge pixels near the
    // threshold of 190.
    EXPECT_NEAR(roundness, c.roundness, 0.03 * c.roundness) << c.fit;

    // The 4:3 picture fills the frame: grey from the first line to the last.
    const Picture second = PictureAt(out, 1.5, dir.file(c.fit + "-narrow.gray"));
    ASSERT_EQ(second.luma.size(), 320u * 240u) << c.fit;
    // The first two and last two rows must be grey (above 100). A black band of either mode would
    // fail here.
    for (int y : {0, 1, 238, 239}) EXPECT_GT(second.RowMean(y), 100) << c.fit << " line " << y;
  }
}

// The lines that end each source, in the order of the sources.
std::vector<std::string> DoneLines(const std::string &output) {
  // Each line holding ": done in " is cut before its first " in ", which drops the time. For
  // example, "[2/3] b.mkv: done in …" becomes "[2/3] b.mkv: done".
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.find(": done in ") != std::string::npos) lines.push_back(line.substr(0, line.find(" in ")));
  // Sorting removes the order in which parallel tasks finished. With fewer than ten sources,
  // "[1/3]" < "[2/3]" < "[3/3]", so the result is in source order.
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(JoinTool, SourcesConvertedAtOnceGiveTheSameMergeAsOneAtATime) {
  const std::vector<std::string> sources = {Source("a.avi"), Source("b.mkv", "160x120", 2),
                                            Source("c.mp4", "176x144")};
  std::vector<std::string> rows;
  std::string duration;
  // The same three sources are merged with 1, 2 and 3 jobs and threads, each run into its own
  // folder.
  for (const char *jobs : {"1", "2", "3"}) {
    const std::string folder = dir.file(std::string("jobs") + jobs);
    std::vector<std::string> args = {"--jobs", jobs, "--threads", jobs, "-o", folder};
    args.insert(args.end(), sources.begin(), sources.end());
    const ToolRun run = RunJoin(args);
    ASSERT_EQ(run.status, 0) << jobs << run.output;  // the output passed its check
    const std::string measured = Probe(folder + "/ALL_a.avi", "format=duration");
    // The first run, with one job, sets the reference lines and duration that the later runs are
    // compared with.
    if (rows.empty()) {
      rows = DoneLines(run.output);
      duration = measured;
      EXPECT_EQ(rows.size(), 3u) << run.output;
      continue;
    }
    EXPECT_EQ(DoneLines(run.output), rows) << jobs;
    // Each parallel run's duration must match the one-job run within one frame at 25/s.
    EXPECT_NEAR(std::stod(measured), std::stod(duration), 0.04) << jobs;
  }
}

TEST_F(JoinTool, ASourceThatFailsWhileOthersRunEndsOnlyItsOwnTask) {
  // An MP4 whose streams are all described but whose data is missing: it
  // opens, and its task ends with nothing encoded.
  const std::string full = test::SharedMedia(
      "join-faststart.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=1", "-f", "lavfi",
                             "-i", "sine=d=1", "-c:v", "mpeg4", "-movflags", "+faststart"});
  std::string bytes;
  {
    std::ifstream in(full, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The first "mdat" in the bytes is the type of the data box, which faststart places after the
  // descriptions.
  const std::size_t data = bytes.find("mdat");
  ASSERT_NE(data, std::string::npos);
  const std::string empty = dir.file("empty.mp4");
  // The kept bytes run through the "mdat" type and 8 bytes past it.
  std::ofstream(empty, std::ios::binary) << bytes.substr(0, data + 12);
  const ToolRun run =
      RunJoin({"--jobs", "2", "-o", dir.file("out"), Source("a.avi"), empty, Source("c.avi")});
  // Status 1 marks a merge that failed while running. Refused command lines and sources get 2 in
  // the tests below.
  EXPECT_EQ(run.status, 1) << run.output;
  // Both valid sources still finish. DoneLines has no line for the second.
  EXPECT_EQ(DoneLines(run.output),
            (std::vector<std::string>{"[1/3] a.avi: done", "[3/3] c.avi: done"}))
      << run.output;
  // The message must appear exactly as the tool prints it.
  EXPECT_NE(run.output.find("合并失败：第2个文件转换失败："), std::string::npos) << run.output;
}

TEST_F(JoinTool, MatchingSourcesAreJoinedByCopyingTheirStreams) {
  // Three sources made alike, all MP4 at 160x120, so they can be joined without re-encoding.
  const std::vector<std::string> sources = {Source("a.mp4"), Source("b.mp4"), Source("c.mp4")};
  std::vector<std::string> args = {"--copy", "-p", "4", "-o", dir.file("out")};
  args.insert(args.end(), sources.begin(), sources.end());
  const ToolRun run = RunJoin(args);
  ASSERT_EQ(run.status, 0) << run.output;
  // The copy road announces itself with the number of files it joins.
  EXPECT_NE(run.output.find("[copy] joining 3 files without re-encoding"), std::string::npos);
  // No intermediates: the output alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), fs::directory_iterator()), 1);
  const std::string out = Out("ALL_a.mp4");
  double sum = 0;
  for (const std::string &source : sources) sum += std::stod(Probe(source, "format=duration"));
  // The joined duration must match the sum of the source durations within 0.05 s.
  EXPECT_NEAR(std::stod(Probe(out, "format=duration")), sum, 0.05);
  // Each stream's time stamps run on across the joints: rising, and no gap
  // longer than a packet's duration.
  for (const char *stream : {"v", "a"}) {
    std::string text;
    // csv=p=0 prints each packet as "dts_time,duration_time", without the section name.
    test::RunProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                      "packet=dts_time,duration_time", "-of", "csv=p=0", out},
                     &text);
    std::istringstream lines(text);
    double previous = -1, previousDuration = 0;
    int packets = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line.find(',') == std::string::npos) continue;  // side data
      const double dts = std::stod(line.substr(0, line.find(',')));
      const double duration = std::stod(line.substr(line.find(',') + 1));
      // The first packet only sets previous; the checks start with the second.
      if (packets > 0) {
        EXPECT_GT(dts, previous) << stream << " packet " << packets;
        // The gap may exceed the previous packet's duration by at most 2 ms. Audio packets at
        // 1.000 (duration 0.026) and then 1.026 pass; a jump to 1.100 fails.
        EXPECT_LE(dts - previous, previousDuration + 0.002) << stream << " packet " << packets;
      }
      previous = dts;
      previousDuration = duration;
      ++packets;
    }
    // A stream with no packets would pass the loop unchecked, so at least one is required.
    EXPECT_GT(packets, 0) << stream;
  }
}

TEST_F(JoinTool, SourcesThatDifferAreNotCopiedOrAreMergedWithCopyAuto) {
  const std::string a = Source("a.mp4");
  const std::string d = Source("d.mp4", "176x144");
  ToolRun run = RunJoin({"--copy", "-p", "4", "-o", dir.file("out"), a, d});
  // Plain --copy refuses sources that differ, with status 2, before writing anything.
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("cannot join without re-encoding: source 2 (d.mp4) differs from the "
                            "first in stream 0's picture size: 176x144, not 160x120"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(dir.file("out")));  // nothing written
  // --copy=auto turns the same mismatch into a re-encoded merge that ends with status 0.
  run = RunJoin({"--copy=auto", "-p", "4", "-o", dir.file("out"), a, d});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("merging with re-encoding instead"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[join] ended after "), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(Out("ALL_a.mp4")));
}

TEST_F(JoinTool, ListsThePresetsAndOnePresetsEntries) {
  ToolRun run = RunJoin({"--list-presets"});
  ASSERT_EQ(run.status, 0);
  // The preset list has 45 lines.
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 45);
  EXPECT_NE(run.output.find(" 0  AVI视频格式 (*.AVI)\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("44  AMR（手机）音频格式 (*.amr)\n"), std::string::npos);
  // Given a preset number, --list-presets prints that preset's entries, each marked "  * ".
  run = RunJoin({"--list-presets", "0"});
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("  * 528 kbps(中等质量)\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  * 3  音频质量好\n"), std::string::npos) << run.output;
}

TEST_F(JoinTool, RefusesABadCommandLineWithStatusTwo) {
  const std::string a = Source("a.avi");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Every case must end with status 2, its own message and the usage text. The tests above show
  // that a failure during a merge ends with 1 instead.
  const Case cases[] = {
      {{"-p", "45", a}, "velmora-join: unknown preset '45'"},
      {{"--video-quality", "529", a},
       "velmora-join: '529' is not an entry of --video-quality for preset 0; its entries are:\n  "
       "128 kbps(超低质量)\n"},
      {{"-p", "35", "--size", "320*240", a},
       "is not an entry of --size for preset 35; its entries are:\n  无\n"},
      {{a, dir.file("missing.avi")}, "velmora-join: no such file: " + dir.file("missing.avi")},
      {{"--bogus", a}, "velmora-join: unknown option '--bogus'"},
      {{"--after", "reboot", a},
       "velmora-join: --after takes none, open or shutdown, not 'reboot'"},
      {{"--fit", "crop", a}, "velmora-join: --fit takes pad or stretch, not 'crop'"},
      {{"--jobs", "0", a}, "velmora-join: --jobs takes a whole number from 1, not '0'"},
      {{"--threads", "1.5", a}, "velmora-join: --threads takes a whole number from 1, not '1.5'"},
      {{}, "velmora-join: no file to join"},
      {{"-o"}, "velmora-join: option '-o' needs a value"},
  };
  for (const Case &c : cases) {
    const ToolRun run = RunJoin(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("usage: velmora-join"), std::string::npos);
  }
  // None of the refused runs wrote an output.
  EXPECT_FALSE(fs::exists(Out("ALL_a.avi")));
}

TEST_F(JoinTool, AFileThatIsNotMediaFailsTheMergeWithStatusOne) {
  // 4096 'x' bytes under a media extension. The file exists, so the run gets past the command line
  // and fails in the merge with status 1.
  const std::string junk = dir.file("junk.avi");
  { std::ofstream(junk) << std::string(4096, 'x'); }
  const ToolRun run = RunJoin({"-o", dir.file("out"), Source("a.avi"), junk});
  EXPECT_EQ(run.status, 1) << run.output;
  // The message is followed directly by the path of the file.
  EXPECT_NE(run.output.find("无法识别的音频或视频文件！" + junk), std::string::npos) << run.output;
}

// Ctrl+C stops a merge on any road as a confirmed stop in the window does:
// exit status 130, nothing of the merge left. Each case's interrupt comes on
// the line that says its work is under way, long before that work can end.
TEST_F(JoinTool, CtrlCStopsTheMergeOnEveryRoadAndLeavesNothing) {
  // A large frame size keeps the first source busy long after its first
  // progress line.
  const std::vector<std::string> converted = {"--size", "1920*1080", "-o", dir.file("out"),
                                              Source("a.mpg", "320x240", 20), Source("b.avi")};
  // Copying is fast: a few hundred megabytes of pictures to copy.
  std::vector<std::string> copied = {"--copy", "-p", "1", "-o", dir.file("out")};
  // 30 seconds of high-quality MPEG-1, copied twelve times below. This gives the copy road enough
  // bytes that it is still running when the interrupt comes.
  const std::string big = test::SharedMedia(
      "join-copy-30s.mpg", {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=30", "-f", "lavfi",
                            "-i", "sine=d=30", "-c:v", "mpeg1video", "-q:v", "2", "-c:a", "mp2",
                            "-f", "mpeg"});
  for (int i = 0; i < 12; ++i) {
    copied.push_back(dir.file("big" + std::to_string(i) + ".mpg"));
    // overwrite_existing lets copy_file replace a file that is already there under that name.
    fs::copy_file(big, copied.back(), fs::copy_options::overwrite_existing);
  }
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string trigger;  // the line the interrupt comes on
    std::string stopped;  // a line that says what stopped
  } cases[] = {
      {"sources", converted, "[1/2] a.mpg: converting", "[1/2] a.mpg: stopped"},
      {"stream copy", copied, "[copy] joining 12 files", "[1/12] big0.mpg: stopped"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no "out" folder, so the final count sees only what that run left.
    fs::remove_all(dir.file("out"));
    std::vector<std::string> args = c.args;
    // execv does not search PATH, so argv[0] must be the tool's full path.
    args.insert(args.begin(), VELMORA_JOIN);
    // One pipe takes both stdout and stderr, so the trigger line is seen whichever stream carries
    // it.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(pipeFds[1], STDERR_FILENO);
      dup2(pipeFds[1], STDOUT_FILENO);
      close(pipeFds[0]);
      // The child closes both pipe ends after dup2. The parent's read can then reach end of file
      // once every holder of the write end has closed it.
      close(pipeFds[1]);
      std::vector<char *> argv;
      for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // _exit runs only if execv failed. It leaves the forked copy of the test without running its
      // destructors or atexit handlers.
      _exit(127);
    }
    // The parent must close its write end, or read would never return 0.
    close(pipeFds[1]);
    std::string output;
    bool interrupted = false;
    char buffer[4096];
    ssize_t got;
    // The trigger is searched in all the output so far, so a line split across two reads is still
    // found.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
      if (!interrupted && output.find(c.trigger) != std::string::npos) {
        // SIGINT is sent once; interrupted keeps later reads from sending it again.
        kill(child, SIGINT);
        interrupted = true;
      }
    }
    close(pipeFds[0]);
    int status = 0;
    // waitpid reaps the child and gives the status checked below.
    waitpid(child, &status, 0);
    ASSERT_TRUE(interrupted) << output;
    // 130 must come from a normal exit, not from the process being killed by the signal.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 130) << output;
    EXPECT_NE(output.find(c.stopped), std::string::npos) << output;
    // The command line cannot run the merge again: its intermediates go, and
    // no final file is made.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), fs::directory_iterator()), 0);
  }
}

TEST_F(JoinTool, TwoMergesIntoOneFolderAtOnceEachWriteTheirOwnOutput) {
  const std::vector<std::string> sources = {Source("a.mpg"), Source("b.mpg")};
  // Ten rounds give the two runs several chances to collide on the same output name.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(dir.file("out"));
    std::vector<std::string> args = {"-p", "0", "-j", "1", "-o", dir.file("out")};
    args.insert(args.end(), sources.begin(), sources.end());
    ToolRun first{}, second{};
    // The second run starts on another thread while this one runs the first. Both write to the
    // same folder with the same sources.
    std::thread other([&] { second = RunJoin(args); });
    first = RunJoin(args);
    other.join();
    // Both passed their check, under names of their own.
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.file("out")))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // One run gets ALL_a.avi and the other ALL_a(New_1).avi. Nothing else, such as intermediates,
    // may remain.
    EXPECT_EQ(names, (std::vector<std::string>{"ALL_a(New_1).avi", "ALL_a.avi"}));
  }
}

TEST_F(JoinTool, AnExistingOutputIsKeptUnlessOverwriteIsGiven) {
  const std::string a = Source("a.mpg"), b = Source("b.mpg");
  fs::create_directories(dir.file("out"));
  { std::ofstream(Out("ALL_a.avi")) << "an earlier output"; }
  ToolRun run = RunJoin({"-p", "0", "-o", dir.file("out"), a, b});
  ASSERT_EQ(run.status, 0) << run.output;
  // The text from the last "output: " on holds the name the run actually used.
  const std::string last = run.output.substr(run.output.rfind("output: "));
  // The earlier file keeps its name, and the new output takes the (New_1) name.
  EXPECT_EQ(last.rfind("output: " + Out("ALL_a(New_1).avi") + ",", 0), 0u) << last;
  run = RunJoin({"-p", "0", "--overwrite", "-o", dir.file("out"), a, b});
  ASSERT_EQ(run.status, 0) << run.output;
  // The earlier file was plain text with no streams, so any codec name from ffprobe shows that it
  // was replaced.
  EXPECT_NE(Probe(Out("ALL_a.avi"), "stream=codec_name"), "");  // the earlier file was replaced
}

TEST_F(JoinTool, SourcesThatAreNoFilesAreNamedAsWhatTheyAre) {
  const std::string a = Source("a.mpg");
  fs::create_directories(dir.file("folder"));
  // A named pipe, which exists but is not a regular file.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir.file("folder"), "a folder, not a media file"},
      {dir.file("pipe"), "a pipe, not a media file"},
      {dir.file("gone.mpg"), "no such file"},
  };
  for (const auto &[path, message] : cases) {
    const ToolRun run = RunJoin({"-o", dir.file("out"), a, path});
    // Each source that is not a file is refused as a bad command line, with status 2, and named
    // with its path.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(message + ": " + path), std::string::npos) << run.output;
  }
  // No case created the output folder.
  EXPECT_FALSE(fs::exists(dir.file("out")));
}

TEST_F(JoinTool, JsonReportsTheRunOnTheLastLine) {
  const std::string a = Source("a.mpg"), b = Source("b.mpg");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> holds;  // parts of the JSON object
  };
  const Case cases[] = {
      {{"--json", "-o", dir.file("out"), a, b},
       0,
       {"\"status\": 0", "\"outcome\": \"done\"", "\"output\": \"" + Out("ALL_a.avi") + "\"",
        "\"check\": \"passed\"", "\"state\": \"finished\"", "\"road\": \"intermediates\""}},
      {{"--one-pass", "--json", "-o", dir.file("one"), a, b},
       0,
       {"\"status\": 0", "\"outcome\": \"done\"", "\"output\": \"" + dir.file("one/ALL_a.avi") + "\"",
        "\"check\": \"passed\"", "\"state\": \"finished\"", "\"road\": \"one-pass\""}},
      {{"--json", "-o", dir.file("out"), a, dir.file("gone.mpg")},
       2,
       {"\"status\": 2", "\"output\": null", "\"message\": \"no such file: "}},
  };
  for (const Case &c : cases) {
    const ToolRun run = RunJoin(c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    // Trailing newlines are cut first, then everything up to the last newline. For "a\n{…}\n\n",
    // this leaves "{…}".
    std::string last = run.output.substr(0, run.output.find_last_not_of('\n') + 1);
    last = last.substr(last.rfind('\n') + 1);
    const std::string file = dir.file("report.json");
    { std::ofstream(file) << last; }
    std::string parsed;
    // json.tool exits with 0 only if the line parses as JSON.
    EXPECT_EQ(test::RunProgram({"python3", "-m", "json.tool", file}, &parsed), 0) << last;
    for (const std::string &part : c.holds) EXPECT_NE(last.find(part), std::string::npos) << last;
  }
}

TEST_F(JoinTool, SortsTheFilesByNameOrByRecordingTime) {
  // Given out of order: clip10, clip2, clip1; recorded clip2, clip1, clip10.
  const char *names[] = {"clip10.mp4", "clip2.mp4", "clip1.mp4"};
  const char *recorded[] = {"2021-03-01T10:00:00Z", "2021-01-01T10:00:00Z", "2021-02-01T10:00:00Z"};
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    const std::string plain = Source(std::string("plain-") + names[i]);
    files.push_back(dir.file(names[i]));
    // Each file is remuxed without re-encoding, with its own creation_time.
    test::Ffmpeg({"-i", plain, "-c", "copy", "-metadata", std::string("creation_time=") + recorded[i],
                  files.back()});
  }
  // The output is recorded when the first file of the order was.
  const std::tuple<const char *, std::vector<std::string>, const char *> cases[] = {
      {"name", {"clip1.mp4", "clip2.mp4", "clip10.mp4"}, "2021-02-01T10:00:00.000000Z"},
      {"time", {"clip2.mp4", "clip1.mp4", "clip10.mp4"}, "2021-01-01T10:00:00.000000Z"},
  };
  // Name order is natural: clip1, clip2, clip10, where plain text order would put clip10 before
  // clip2. Time order follows the recorded times.
  for (const auto &[sort, order, outputRecorded] : cases) {
    SCOPED_TRACE(sort);
    const std::string folder = dir.file(std::string("out-") + sort);
    std::vector<std::string> args = {"--sort", sort, "-p", "4", "-o", folder};
    args.insert(args.end(), files.begin(), files.end());
    const ToolRun run = RunJoin(args);
    ASSERT_EQ(run.status, 0) << run.output;
    for (std::size_t k = 0; k < order.size(); ++k)
      EXPECT_NE(run.output.find("[" + std::to_string(k + 1) + "/3] " + order[k] + ": done"),
                std::string::npos)
          << run.output;
    // The output is named after the first file in the order and carries that file's creation_time.
    EXPECT_EQ(test::ProbeFormatTag(folder + "/ALL_" + order[0], "creation_time"), outputRecorded);
  }
  // An unknown sort key is refused with status 2.
  EXPECT_EQ(RunJoin({"--sort", "size", files[0]}).status, 2);
}

}  // namespace
}  // namespace velmora
