// velmora-probe: the information text of a file on standard output, the
// records on request (as text or as JSON), and the probe's error text with a
// failure status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "libav/FFmpegLoader.h"
#include "media/AVProbe.h"
#include "support/TestSupport.h"

namespace velmora {
namespace {

// Reads the JSON file given as its argument and writes its records back in
// the layout of --records: what the two outputs share must match exactly.
constexpr const char *kJsonAsRecords = R"(
import json, sys
report = json.load(open(sys.argv[1], encoding='utf-8'))
lines = []
for kind in ('File', 'Audio', 'Video'):
    record = report[kind]
    if record is None:
        lines.append('%s: null' % kind)
        continue
    index = record.pop('Index', None)
    lines.append('[%s]' % kind if index is None else '[%s #%d]' % (kind, index))
    for name, value in record.items():
        if name == 'DisplayAspect':
            value = '%.4f' % value
        elif isinstance(value, bool):
            value = 'true' if value else 'false'
        lines.append('%s=%s' % (name, value))
sys.stdout.buffer.write(('\n'.join(lines) + '\n').encode('utf-8'))
)";

// Writes the JSON to a file in the temporary directory, checks with json.tool that a strict reader
// parses it, then runs kJsonAsRecords on it and returns that script's output. A failed step is
// recorded as a test failure, and the program's output is streamed with it.
std::string JsonAsRecords(const std::string &json, const test::TempDir &dir) {
  const std::string path = dir.file("report.json");
  std::ofstream(path, std::ios::binary) << json;
  std::string checked;
  EXPECT_EQ(test::RunProgram({"python3", "-m", "json.tool", path}, &checked), 0) << checked;
  std::string records;
  EXPECT_EQ(test::RunProgram({"python3", "-c", kJsonAsRecords, path}, &records), 0) << records;
  return records;
}

TEST(ProbeTool, PrintsTheInformationTextAndTheRecords) {
  ASSERT_NO_FATAL_FAILURE(test::LoadSystemLibraries());
  test::TempDir dir;
  const std::string path = dir.file("clip.mp4");
  // A one-second 440 Hz tone at 8000 Hz in AAC with no video stream, which is why the records
  // checked below include Duration=1000000, SampleRate=8000 and a Video record with index -1.
  ASSERT_NO_FATAL_FAILURE(test::Ffmpeg({"-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=8000:duration=1",
                                        "-c:a", "aac", path}));
  // The in-process probe gives the reference text that the program's default output must match
  // byte for byte.
  TAVProbe probe;
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastError();
  const std::string text = probe.InfoText();

  std::string output;
  EXPECT_EQ(test::RunProgram({VELMORA_PROBE, path}, &output), 0);
  EXPECT_EQ(output, text);

  EXPECT_EQ(test::RunProgram({VELMORA_PROBE, "--records", path}, &output), 0);
  // rfind at position 0 checks that the output begins with the information text, so --records adds
  // the records after it.
  EXPECT_EQ(output.rfind(text, 0), 0u);
  std::string recordsAfter;  // the switch may also follow the file
  EXPECT_EQ(test::RunProgram({VELMORA_PROBE, path, "--records"}, &recordsAfter), 0);
  EXPECT_EQ(recordsAfter, output);
  // The clip has no video, so a Video record still appears, with index -1 and Width -1, and the
  // text includes "no video stream.".
  for (const char *field : {"\n[File]\n", "\nDuration=1000000\n", "\n[Audio #0]\n",
                            "\nSampleRate=8000\n", "\n[Video #-1]\n", "\nWidth=-1\n",
                            "no video stream.\n"})
    EXPECT_NE(output.find(field), std::string::npos) << field << " in\n" << output;
}

// The JSON holds the records' fields under their names with the values
// --records prints; a tag's quotes, backslashes, line breaks and control
// characters survive, and bytes that are not UTF-8 become U+FFFD.
TEST(ProbeTool, PrintsTheRecordsAsOneJsonObject) {
  ASSERT_NO_FATAL_FAILURE(test::LoadSystemLibraries());
  test::TempDir dir;
  const std::string path = dir.file("clip.mkv");
  // The title mixes quotes, a backslash, a tab, a line break and the control byte 0x01 with valid
  // multi-byte text. It also holds the lone byte \xFF and the lead byte \xC3, which is cut off by
  // '('.
  const std::string title = "say \"hi\" C:\\dir\tline\nnext \x01 中文 \xFF\xC3(";
  ASSERT_NO_FATAL_FAILURE(test::Ffmpeg(
      {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=0.4", "-f", "lavfi", "-i",
       "sine=sample_rate=8000:d=0.4", "-metadata", "title=" + title, "-c:v", "mpeg4", "-c:a",
       "mp2", path}));

  std::string json;
  ASSERT_EQ(test::RunProgram({VELMORA_PROBE, "--json", path}, &json), 0) << json;
  // The first line break must be the last character, so the whole object fits on one line and the
  // title's line break was escaped.
  EXPECT_EQ(json.find('\n'), json.size() - 1) << "one line: " << json;
  std::string records;
  ASSERT_EQ(test::RunProgram({VELMORA_PROBE, path, "--records"}, &records), 0);
  // The JSON holds only the records, so the information text is cut away; the +1 skips the newline
  // before "[File]".
  records = records.substr(records.find("\n[File]\n") + 1);
  // Each invalid byte becomes the UTF-8 form of U+FFFD, which is what the script writes back after
  // json.load decodes the escape.
  for (const char *invalid : {"\xFF", "\xC3"})
    records.replace(records.find(invalid), 1, "\xEF\xBF\xBD");
  // Equality means the JSON has the same field names, in the same order and with the same values,
  // as --records.
  EXPECT_EQ(JsonAsRecords(json, dir), records);
  EXPECT_NE(json.find("\"FileName\": \"" + path + "\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"Format\": \"matroska,webm\""), std::string::npos) << json;
}

TEST(ProbeTool, AStreamKindTheFileLacksIsNullInTheJson) {
  ASSERT_NO_FATAL_FAILURE(test::LoadSystemLibraries());
  test::TempDir dir;
  const std::string path = dir.file("tone.mp3");
  ASSERT_NO_FATAL_FAILURE(test::Ffmpeg({"-f", "lavfi", "-i", "sine=d=0.5", path}));
  std::string json;  // standard error included: nothing but the object
  ASSERT_EQ(test::RunProgram({VELMORA_PROBE, "--json", path}, &json), 0) << json;
  const std::string records = JsonAsRecords(json, dir);
  EXPECT_NE(records.find("\n[Audio #0]\n"), std::string::npos) << records;
  EXPECT_NE(records.find("\nSampleRate=44100\n"), std::string::npos) << records;
  // An MP3 of a tone has no video stream, so the script prints Video as null.
  EXPECT_NE(records.find("\nVideo: null\n"), std::string::npos) << records;
}

TEST(ProbeTool, FailsWithTheProbesError) {
  std::string output;
  // A probe failure exits with status 1 and prints the probe's error after the path.
  EXPECT_EQ(test::RunProgram({VELMORA_PROBE, "/nonexistent/clip.mp4"}, &output), 1);
  EXPECT_EQ(output, "/nonexistent/clip.mp4: no such file or directory\n");
  // With --json a failure still prints the plain error text, not JSON.
  EXPECT_EQ(test::RunProgram({VELMORA_PROBE, "--json", "/nonexistent/clip.mp4"}, &output), 1);
  EXPECT_EQ(output, "/nonexistent/clip.mp4: no such file or directory\n");
  // Each of these calls is malformed: no file, both switches at once, or two files. Each must exit
  // with status 2 and start with the usage line.
  for (const std::vector<std::string> &malformed :
       {std::vector<std::string>{VELMORA_PROBE},
        std::vector<std::string>{VELMORA_PROBE, "--json", "--records", "clip.mp4"},
        std::vector<std::string>{VELMORA_PROBE, "a.mp4", "b.mp4"}}) {
    EXPECT_EQ(test::RunProgram(malformed, &output), 2);
    EXPECT_EQ(output.rfind("usage: velmora-probe [--records | --json] FILE\n", 0), 0u) << output;
  }
  EXPECT_EQ(test::RunProgram({VELMORA_PROBE, "--help"}, &output), 0);
  EXPECT_EQ(output.rfind("usage: velmora-probe", 0), 0u) << output;
}

}  // namespace
}  // namespace velmora
