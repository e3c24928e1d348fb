// velmora-join --make-batch: a camera's folder with three recordings split
// into chapters and a phone's clips of two days, grouped by name and by
// time into a manifest that --batch merges.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "BatchProcess.h"
#include "support/TestSupport.h"
#include "tools/JsonReader.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using Groups = std::vector<std::vector<std::string>>;

class MakeBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(camera);
    // The action camera's files tell when they were recorded.
    const std::pair<const char *, const char *> tagged[] = {
        {"GH010123.MP4", "2024-05-01T10:00:00Z"}, {"GH020123.MP4", "2024-05-01T10:00:01Z"},
        {"GH030123.MP4", "2024-05-01T10:00:02Z"}, {"GH010124.MP4", "2024-05-01T10:30:00Z"},
        {"GH020124.MP4", "2024-05-01T10:30:01Z"}, {"GX010125.MP4", "2024-05-01T11:15:00Z"},
        {"GX020125.MP4", "2024-05-01T11:15:01Z"},
    };
    for (const auto &[name, recorded] : tagged)
      fs::copy_file(Clip(std::string("creation_time=") + recorded), camera / name);
    // The phone's do not: when writing them ended is all there is.
    const std::pair<const char *, const char *> written[] = {
        {"VID_20240501_001.mp4", "2024-05-01 10:20:00"},
        {"VID_20240501_002.mp4", "2024-05-01 10:25:00"},
        {"VID_20240502_001.mp4", "2024-05-02 09:00:00"},
        {"VID_20240502_002.mp4", "2024-05-02 09:05:00"},
    };
    for (const auto &[name, when] : written) {
      fs::copy_file(Clip("comment=phone"), camera / name);
      fs::last_write_time(camera / name, FileTime(when));
    }
    // No media: left out.
    std::ofstream(camera / "notes.txt") << "day one";
    std::ofstream(camera / "GH010123.THM") << "thumbnail";
  }

  // A 0.4-second MP4 with `tag` as a container tag.
  static std::string Clip(const std::string &tag) {
    return test::SharedMedia(
        "batch-clip.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=0.4", "-f", "lavfi", "-i",
                           "sine=d=0.4", "-c:v", "mpeg4", "-c:a", "aac", "-metadata", tag});
  }
  static fs::file_time_type FileTime(const std::string &utc) {
    std::tm calendar{};
    strptime(utc.c_str(), "%Y-%m-%d %H:%M:%S", &calendar);
    const auto system = std::chrono::system_clock::from_time_t(timegm(&calendar));
    return std::chrono::file_clock::from_sys(system);
  }

  // The groups of the printed manifest by file name, and each merge's other
  // members as they are written.
  static Groups GroupsOf(const std::string &manifest, std::vector<std::string> *choices = nullptr) {
    Groups groups;
    for (const TJsonValue &entry : ReadJson(manifest).Items) {
      groups.emplace_back();
      for (const TJsonValue &source : entry.Find("sources")->Items)
        groups.back().push_back(fs::path(source.Text).filename().string());
      std::string rest;
      for (const TJsonMember &member : entry.Members)
        if (member.Key != "sources") rest += member.Key + "=" + member.Value.Text + " ";
      if (choices) choices->push_back(rest);
    }
    return groups;
  }

  test::TempDir dir;
  const fs::path camera = dir.path() / "camera";
};

TEST_F(MakeBatch, GroupsEachRecordingsChaptersAndEachDaysClipsInTheOrderTheyWereRecorded) {
  test::BatchProcess make(
      {"--make-batch", camera.string(), "-p", "4", "--copy=auto", "-o", dir.file("out")});
  ASSERT_EQ(make.Wait(), 0) << make.Err();
  std::vector<std::string> choices;
  EXPECT_EQ(GroupsOf(make.Out(), &choices),
            (Groups{{"GH010123.MP4", "GH020123.MP4", "GH030123.MP4"},
                    {"VID_20240501_001.mp4", "VID_20240501_002.mp4"},
                    {"GH010124.MP4", "GH020124.MP4"},
                    {"GX010125.MP4", "GX020125.MP4"},
                    {"VID_20240502_001.mp4", "VID_20240502_002.mp4"}}))
      << make.Out();
  for (const std::string &rest : choices)
    EXPECT_EQ(rest, "preset=4 copy=auto output-folder=" + dir.file("out") + " ");
  EXPECT_EQ(make.LastError(), "velmora-join: 11 files in 5 merges");

  // The manifest as it is printed merges each group into an output named
  // after its first file.
  const std::string manifest = dir.file("camera.json");
  std::ofstream(manifest) << make.Out();
  test::BatchProcess run({"--batch", manifest});
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  std::vector<std::string> outputs;
  for (const auto &entry : fs::directory_iterator(dir.file("out")))
    outputs.push_back(entry.path().filename().string());
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs,
            (std::vector<std::string>{"ALL_GH010123.mp4", "ALL_GH010124.mp4", "ALL_GX010125.mp4",
                                      "ALL_VID_20240501_001.mp4", "ALL_VID_20240502_001.mp4"}));
}

TEST_F(MakeBatch, GroupsByThePausesBetweenRecordings) {
  // A phone clip's recording ended when it was written: the first of the
  // day started 20 minutes after the camera's first clip ended, the next
  // five after it, then the camera's second clip five minutes later.
  const std::pair<const char *, Groups> cases[] = {
      {"time=10",
       {{"GH010123.MP4", "GH020123.MP4", "GH030123.MP4"},
        {"VID_20240501_001.mp4", "VID_20240501_002.mp4", "GH010124.MP4", "GH020124.MP4"},
        {"GX010125.MP4", "GX020125.MP4"},
        {"VID_20240502_001.mp4", "VID_20240502_002.mp4"}}},
      {"time",  // 30 minutes
       {{"GH010123.MP4", "GH020123.MP4", "GH030123.MP4", "VID_20240501_001.mp4",
         "VID_20240501_002.mp4", "GH010124.MP4", "GH020124.MP4"},
        {"GX010125.MP4", "GX020125.MP4"},
        {"VID_20240502_001.mp4", "VID_20240502_002.mp4"}}},
  };
  for (const auto &[grouping, groups] : cases) {
    test::BatchProcess make({"--make-batch", camera.string(), "--group-by", grouping});
    ASSERT_EQ(make.Wait(), 0) << make.Err();
    EXPECT_EQ(GroupsOf(make.Out()), groups) << grouping << "\n" << make.Out();
  }
}

TEST_F(MakeBatch, AFolderWithoutMediaFilesIsSaidSo) {
  fs::create_directories(dir.file("empty"));
  std::ofstream(dir.file("empty/notes.txt")) << "nothing";
  test::BatchProcess make({"--make-batch", dir.file("empty")});
  EXPECT_EQ(make.Wait(), 1);
  EXPECT_EQ(make.Out(), "");
  EXPECT_EQ(make.LastError(), "velmora-join: no media files in " + dir.file("empty"));
}

}  // namespace
}  // namespace velmora
