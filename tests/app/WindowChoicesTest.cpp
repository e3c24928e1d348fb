// The main window's model: the summary line and its way back to the output
// type's settings, frame size and aspect in agreement, the question before
// a clear, the list's order by dragging and sorting, and a typed output
// folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/IniFile.h"
#include "merge/PresetTable.h"
#include "FormFixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::FormFixture;

class WindowChoicesTest : public FormFixture {
 protected:
  void PickPreset(int preset) {
    form->SelectItem(form->suiComboBox5, preset);
    form->suiComboBox5Change();
  }
  int IndexOf(const TComboBoxState &box, const std::string &text) {
    for (int i = 0; i < static_cast<int>(box.Items.size()); ++i)
      if (box.Items[i] == text) return i;
    ADD_FAILURE() << text << " is not in " << box.Name;
    return -1;
  }
  std::vector<std::string> SourceNames() const {
    std::vector<std::string> names;
    for (const std::string &path : Column(kColSource)) names.push_back(fs::path(path).filename());
    return names;
  }
};

// One default for each type: a fresh start, a clear and "恢复默认" all give
// the settings the shown type writes when it is chosen.
TEST_F(WindowChoicesTest, AFreshStartAClearAndTheLinkGiveTheSameDefault) {
  form->DefaultCodecs = nullptr;
  form->OutputSettingsChanged();
  const TOutputSettings fresh = form->Settings;
  const std::string freshLine = form->lblOutputSummary.Caption;
  EXPECT_EQ(freshLine.rfind("将输出：AVI（DivX 5 ", 0), 0u) << freshLine;
  EXPECT_FALSE(form->lnkRestoreDefaults.Visible);

  PickPreset(34);
  PickPreset(0);
  ASSERT_TRUE(form->lnkRestoreDefaults.Visible);
  form->lnkRestoreDefaultsClick();
  EXPECT_EQ(form->Settings, fresh);
  EXPECT_EQ(form->lblOutputSummary.Caption, freshLine);
  EXPECT_FALSE(form->lnkRestoreDefaults.Visible);

  Add(Source("a.avi"));
  PickPreset(34);
  PickPreset(0);
  platform.QueueAnswer(TMsgAnswer::Yes);
  form->ClearListClick();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"清空列表并恢复默认编码设置？"});
  EXPECT_EQ(form->Settings, fresh);
  EXPECT_FALSE(form->lnkRestoreDefaults.Visible);

  // The same for another type shown when the list is cleared.
  PickPreset(5);
  const TOutputSettings mp4 = form->Settings;
  form->btnClearClick();
  EXPECT_EQ(form->Settings, mp4);
  EXPECT_FALSE(form->lnkRestoreDefaults.Visible);

  // A type picked after a start, a clear or the link starts from no
  // settings, also when the type shown before sets a codec of its own.
  PickPreset(10);  // ASF: msmpeg4 in an asf container
  form->btnClearClick();
  PickPreset(33);
  EXPECT_FALSE(form->lnkRestoreDefaults.Visible);
  EXPECT_EQ(form->Settings.OutputFormat, "mov");
}

TEST_F(WindowChoicesTest, TheSummaryFollowsTheBoxesAndRestoresTheTypesOwnSettings) {
  form->DefaultCodecs = nullptr;
  PickPreset(5);
  EXPECT_EQ(form->lblOutputSummary.Caption.rfind("将输出：MP4（H.264 ", 0), 0u)
      << form->lblOutputSummary.Caption;
  EXPECT_FALSE(form->lnkRestoreDefaults.Visible);
  form->SelectItem(form->suiComboBox10, IndexOf(form->suiComboBox10, "640*480"));
  EXPECT_NE(form->lblOutputSummary.Caption.find("640×480"), std::string::npos);

  // MJPEG passed over on the way to AVI leaves its codec: the line says so.
  PickPreset(34);
  PickPreset(0);
  EXPECT_NE(form->lblOutputSummary.Caption.find("MJPEG"), std::string::npos);
  EXPECT_TRUE(form->lnkRestoreDefaults.Visible);
  form->lnkRestoreDefaultsClick();
  EXPECT_NE(form->lblOutputSummary.Caption.find("DivX 5"), std::string::npos);
  EXPECT_FALSE(form->lnkRestoreDefaults.Visible);
  EXPECT_EQ(form->suiComboBox5.ItemIndex, 0);

  // Locked with the other output settings during a merge.
  PickPreset(34);
  PickPreset(0);
  form->Button32Click();
  form->lnkRestoreDefaultsClick();
  EXPECT_EQ(form->Settings.VideoCodec, "mjpeg");
}

TEST_F(WindowChoicesTest, AFrameSizeOfAKnownShapeSelectsThatAspect) {
  PickPreset(0);
  const std::pair<const char *, const char *> cases[] = {
      {"1280*720", "宽屏视频16:9模式"}, {"320*240", "普通视频4:3模式"},
      {"1920*1080", "宽屏视频16:9模式"}, {"640*480", "普通视频4:3模式"},
      // 720*576 is neither shape: the aspect stays as it was.
      {"720*576", "普通视频4:3模式"},
  };
  for (const auto &[size, aspect] : cases) {
    form->SelectItem(form->suiComboBox10, IndexOf(form->suiComboBox10, size));
    form->suiComboBox10Change();
    EXPECT_EQ(form->suiComboBox9.Text, aspect) << size;
  }
  // The user's own aspect afterwards stands.
  form->SelectItem(form->suiComboBox10, IndexOf(form->suiComboBox10, "1280*720"));
  form->suiComboBox10Change();
  form->SelectItem(form->suiComboBox9, IndexOf(form->suiComboBox9, "普通视频4:3模式"));
  EXPECT_EQ(form->MergePlan().Quality.Aspect, "普通视频4:3模式");
}

TEST_F(WindowChoicesTest, ClearingAsksOnlyWhileEarlierChoicesDecide) {
  PickPreset(0);
  Add(Source("a.avi"));
  form->ClearListClick();  // the type's own settings: nothing to lose
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(form->AdvListView1.RowCount(), 0);

  Add(Source("b.avi"));
  PickPreset(34);
  PickPreset(0);
  platform.QueueAnswer(TMsgAnswer::No);
  form->ClearListClick();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"清空列表并恢复默认编码设置？"});
  EXPECT_EQ(form->AdvListView1.RowCount(), 1);
  EXPECT_EQ(form->Settings.VideoCodec, "mjpeg");
  platform.QueueAnswer(TMsgAnswer::Yes);
  form->ClearListClick();
  EXPECT_EQ(form->AdvListView1.RowCount(), 0);
  EXPECT_EQ(form->Settings.VideoCodec, "mpeg4");  // the AVI type's own
  EXPECT_EQ(form->Settings.VideoTag, "DX50");
}

TEST_F(WindowChoicesTest, RowsMoveByDraggingAndSortByNameOrTime) {
  for (const char *name : {"clip10.avi", "clip2.avi", "Clip1.avi"}) Add(Source(name));
  // Recording times: none of these has a creation tag, so the files'
  // modification times count.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(Source("clip2.avi"), now - std::chrono::hours(3));
  fs::last_write_time(Source("Clip1.avi"), now - std::chrono::hours(2));
  fs::last_write_time(Source("clip10.avi"), now - std::chrono::hours(1));
  const std::string secondSlot = form->JobSlot[1].Input.FileName;

  form->MoveRow(0, 2);
  EXPECT_EQ(SourceNames(), (std::vector<std::string>{"clip2.avi", "Clip1.avi", "clip10.avi"}));
  EXPECT_EQ(Column(kColNumber), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(form->AdvListView1.Selected, 2);
  // Each row's record went with it.
  EXPECT_EQ(form->JobSlot[0].Input.FileName, secondSlot);

  form->SelectRow(0);
  form->mnuSortByNameClick();
  EXPECT_EQ(SourceNames(), (std::vector<std::string>{"Clip1.avi", "clip2.avi", "clip10.avi"}));
  EXPECT_EQ(form->AdvListView1.Selected, 1);  // clip2 stays selected
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(form->JobSlot[r].Input.FileName, form->AdvListView1.Rows[r].Columns[kColSource]);

  form->mnuSortByTimeClick();
  EXPECT_EQ(SourceNames(), (std::vector<std::string>{"clip2.avi", "Clip1.avi", "clip10.avi"}));
}

TEST_F(WindowChoicesTest, ATypedFolderIsUsedOrMadeWhenTheUserAgrees) {
  const std::string existing = dir.file("typed");
  fs::create_directories(existing);
  form->suiEdit1Exit("  " + existing + " ");
  EXPECT_EQ(form->OutputFolder, existing);
  EXPECT_EQ(form->suiEdit1.Text, existing);
  EXPECT_EQ(TIniFile(form->Files().SettingsFile).ReadString("OutPath", "OutPath", ""), existing);
  EXPECT_TRUE(MessageTexts().empty());

  const std::string missing = dir.file("new/deeper");
  platform.QueueAnswer(TMsgAnswer::No);
  form->suiEdit1Exit(missing);
  EXPECT_EQ(form->OutputFolder, existing);
  EXPECT_EQ(form->suiEdit1.Text, existing);
  EXPECT_FALSE(fs::exists(missing));

  platform.QueueAnswer(TMsgAnswer::Yes);
  form->suiEdit1Exit(missing);
  EXPECT_EQ(MessageTexts().back(), "输出目录不存在：" + missing + "\n是否创建该目录？");
  EXPECT_TRUE(fs::is_directory(missing));
  EXPECT_EQ(form->OutputFolder, missing);
  EXPECT_EQ(TIniFile(form->Files().SettingsFile).ReadString("OutPath", "OutPath", ""), missing);

  // A folder that cannot be made: said, and the one in use stays.
  WriteFile(dir.file("plain"), "x");
  platform.QueueAnswer(TMsgAnswer::Yes);
  form->suiEdit1Exit(dir.file("plain/sub"));
  EXPECT_EQ(MessageTexts().back(), "无法创建目录：" + dir.file("plain/sub"));
  EXPECT_EQ(form->OutputFolder, missing);
}

}  // namespace
}  // namespace velmora
