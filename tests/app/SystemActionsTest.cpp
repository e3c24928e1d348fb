// Opening the output folder, shutting down and the script-source
// registration, all through the scripted platform and a temporary store.
#include <gtest/gtest.h>

#include <filesystem>

#include "FormFixture.h"
#include "app/IniFile.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::FormFixture;

using SystemActionsTest = FormFixture;

// One stored value together with its section, so that a whole store can be compared as a single
// ordered list; the defaulted equality is what lets EXPECT_EQ compare two vectors of these.
struct StoredValue {
  std::string Section, Name, Value;
  bool operator==(const StoredValue &) const = default;
};

// Reads the store back through TIniFile and flattens it in the order ReadAll gives, section by
// section and name by name within each. Comparing the result therefore checks the order of the
// keys as well as their values.
std::vector<StoredValue> StoredValues(const std::string &path) {
  std::vector<StoredValue> values;
  for (const TIniFile::Section &section : TIniFile(path).ReadAll())
    for (const auto &[name, value] : section.Values) values.push_back({section.Name, name, value});
  return values;
}

// Each registry key becomes a section named by its full key path, holding its named values. A
// second click must leave the file the same byte for byte. That shows a rewrite replaces the
// values in place instead of appending them again.
TEST_F(SystemActionsTest, RegistrationWritesItsKeysInOrderAndAgainTheSame) {
  const TRegistrationResult result = form->Button24Click();
  // The error text is printed only when the write fails, to show why.
  ASSERT_TRUE(result.Written) << result.Error;
  // File paths in the expected values are the program folder joined with forward slashes, for
  // example p + "/LibAV".
  const std::string p = programFolder;
  const std::string clsid = "{E6D6B700-124D-11D4-86F3-DB80AFD98778}";
  const std::string filter = "{D3588AB0-0781-11CE-B03A-0020AF0BA770}";
  // Root keys are spelled out in full and joined to their sub-keys with backslashes, the way the
  // store's section names are written.
  const std::string cr = "HKEY_CLASSES_ROOT", lm = "HKEY_LOCAL_MACHINE";
  const std::vector<StoredValue> expected = {
      {cr + "\\avsfile", "(default)", "AviSynth Script"},
      {cr + "\\avsfile\\DefaultIcon", "(default)", p + "/LibAV/AviSynth.dll,0"},
      {cr + "\\CLSID\\" + clsid + "\\InProcServer32", "(default)", "AviSynth.dll"},
      {cr + "\\CLSID\\" + clsid + "\\InProcServer32", "ThreadingModel", "Apartment"},
      {cr + "\\avifile\\Extensions\\AVS", "(default)", clsid},
      {cr + "\\Media Type\\Extensions\\.avs", "Source Filter", filter},
      {lm + "\\SOFTWARE\\AviSynth", "(default)", p},
      {lm + "\\SOFTWARE\\AviSynth", "plugindir2_5", p + "/LibAV"},
      {lm + "\\SOFTWARE\\Classes\\.avs", "(default)", "avsfile"},
      {lm + "\\SOFTWARE\\Classes\\avsfile", "(default)", "AviSynth Script"},
      {lm + "\\SOFTWARE\\Classes\\AVIFile\\Extensions\\avs", "(default)", clsid},
      {lm + "\\SOFTWARE\\Classes\\avsfile\\DefaultIcon", "(default)", p + "/LibAV/AviSynth.dll,0"},
      {lm + "\\SOFTWARE\\Classes\\CLSID\\" + clsid, "(default)", "AviSynth"},
      {lm + "\\SOFTWARE\\Classes\\CLSID\\" + clsid + "\\InProcServer32", "(default)",
       "AviSynth.dll"},
      {lm + "\\SOFTWARE\\Classes\\CLSID\\" + clsid + "\\InProcServer32", "ThreadingModel",
       "Apartment"},
      {lm + "\\SOFTWARE\\Classes\\Media Type\\Extensions\\.avs", "Source Filter", filter},
  };
  // The expected list is in write order: all the HKEY_CLASSES_ROOT keys first, then the
  // HKEY_LOCAL_MACHINE ones.
  EXPECT_EQ(StoredValues(registry.Path()), expected);
  // The raw text is kept so that the repeated registration is compared exactly, not only after
  // parsing.
  const std::string first = ReadFile(registry.Path());
  ASSERT_TRUE(form->Button24Click().Written);
  EXPECT_EQ(ReadFile(registry.Path()), first);
}

// A plain file named blocker stands where the store's parent folder would need to be. Creating
// blocker/registry.ini must fail, and the error must name that full path.
TEST_F(SystemActionsTest, ARegistrationThatCannotBeWrittenSaysWhy) {
  WriteFile(dir.file("blocker"), "");
  TRegistryStore blocked(dir.file("blocker/registry.ini"));
  // A second form that shares the fixture's platform and program folder but writes to the blocked
  // store.
  TForm1 other(platform, blocked, programFolder);
  const TRegistrationResult result = other.Button24Click();
  EXPECT_FALSE(result.Written);
  EXPECT_NE(result.Error.find(dir.file("blocker/registry.ini")), std::string::npos) << result.Error;
}

// Button18Click returns whatever the platform's shutdown returns. The call is still made when the
// answer is false, so two Shutdown calls are recorded.
TEST_F(SystemActionsTest, ShutdownAndFolderOpeningGoOnlyThroughThePlatform) {
  EXPECT_TRUE(form->Button18Click());
  platform.SetShutdownResult(false);
  EXPECT_FALSE(form->Button18Click());
  EXPECT_EQ(platform.Calls("Shutdown").size(), 2u);

  // Both buttons open a folder through ShellOpen. The first call's only argument is the output
  // folder, and a successful open shows no message.
  EXPECT_TRUE(form->Button20Click());
  form->suiButton11Click();
  ASSERT_EQ(platform.Calls("ShellOpen").size(), 2u);
  EXPECT_EQ(platform.Calls("ShellOpen")[0].Texts, std::vector<std::string>{outputFolder});
  EXPECT_TRUE(MessageTexts().empty());

  // Not started, or refused by the desktop after it started: said with
  // the folder and the reason.
  platform.SetShellOpenResult(false);
  // A false ShellOpen result gives the same reason text as the NoProgram refusal. That is why the
  // first two expected messages are identical.
  form->suiButton11Click();
  // The result is set back to true, so that each refusal in the loop is tested on its own.
  platform.SetShellOpenResult(true);
  for (const TOpenRefusal refusal : {TOpenRefusal::NoProgram, TOpenRefusal::Missing, TOpenRefusal::Failed}) {
    platform.SetShellOpenRefusal(refusal);
    form->suiButton11Click();
  }
  // Every failure message holds the folder, a newline, and then the reason for that case.
  const std::string failure = "无法打开文件夹：" + outputFolder + "\n原因：";
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{failure + "系统中没有可以打开它的文件管理器。",
                                                      failure + "系统中没有可以打开它的文件管理器。",
                                                      failure + "它已经不存在了。",
                                                      failure + "文件管理器没能打开它。"}));
}

// Three picks: a cancel, an existing folder, and a folder that no longer exists. Only the existing
// one is written to system.ini.
TEST_F(SystemActionsTest, AChosenOutputFolderIsUsedAndStoredOnlyWhenItExists) {
  const std::string settings = (fs::path(programFolder) / "system.ini").string();
  // No folder is queued, so the platform's chooser comes back with nothing and the folder in use
  // stays.
  form->suiButton3Click();  // cancelled
  EXPECT_EQ(form->OutputFolder, outputFolder);
  EXPECT_EQ(platform.Calls("ChooseFolder")[0].Texts,
            std::vector<std::string>{"选择输出文件存放目录"});

  platform.QueueFolder(sourceFolder);
  form->suiButton3Click();
  EXPECT_EQ(form->OutputFolder, sourceFolder);
  EXPECT_EQ(form->suiEdit1.Text, sourceFolder);
  // The "Error" default makes a missing key show up as a mismatch, rather than as an empty string.
  EXPECT_EQ(TIniFile(settings).ReadString("OutPath", "OutPath", "Error"), sourceFolder);

  platform.QueueFolder(dir.file("gone"));
  form->suiButton3Click();
  // The missing folder is still taken for the session, but the stored value stays the one from the
  // earlier pick.
  EXPECT_EQ(form->OutputFolder, dir.file("gone"));
  EXPECT_EQ(TIniFile(settings).ReadString("OutPath", "OutPath", "Error"), sourceFolder);
}

TEST(IniFileTest, ValuesKeepTheirOrderAndUpdatesReplaceInPlace) {
  test::TempDir dir;
  // The sub folder does not exist yet. The write below succeeds anyway, so WriteString makes it.
  TIniFile ini(dir.file("sub/settings.ini"));
  EXPECT_FALSE(ini.Exists());
  // Reading a file that does not exist gives back the default.
  EXPECT_EQ(ini.ReadString("skin", "SetSkin", "Error"), "Error");
  ASSERT_TRUE(ini.WriteString("skin", "SetSkin", "skin1")) << ini.LastError();
  // A value that contains '=' reads back whole, so only the first '=' on a line separates the name
  // from the value.
  ASSERT_TRUE(ini.WriteString("OutPath", "OutPath", "/tmp/x=y"));
  // Overwriting SetSkin keeps [skin] as the first section instead of moving it to the end.
  ASSERT_TRUE(ini.WriteString("skin", "SetSkin", "skin17"));
  EXPECT_EQ(ini.ReadString("skin", "SetSkin", ""), "skin17");
  EXPECT_EQ(ini.ReadString("OutPath", "OutPath", ""), "/tmp/x=y");
  // The exact format: a header, then name=value lines, then a blank line after each section,
  // including the last one.
  EXPECT_EQ(FormFixture::ReadFile(dir.file("sub/settings.ini")),
            "[skin]\nSetSkin=skin17\n\n[OutPath]\nOutPath=/tmp/x=y\n\n");
}

}  // namespace
}  // namespace velmora
