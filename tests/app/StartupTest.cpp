// The main window's start and end: its creation steps, the output folder of
// the settings file and its fallback, where a portable and an installed copy
// keep their files, the error box, closing, and the help menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "StartupFixture.h"
#include "app/Application.h"
#include "app/ErrorBox.h"
#include "libav/FFmpegException.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::StartupFixture;

using StartupTest = StartupFixture;

// Collects the text at the given position of each recorded platform call, in call order; at()
// throws, and so fails the test, if a call carries fewer texts.
std::vector<std::string> Texts(const std::vector<TPlatformCall> &calls, int index = 0) {
  std::vector<std::string> texts;
  for (const TPlatformCall &call : calls) texts.push_back(call.Texts.at(index));
  return texts;
}

// With no settings file, creating the window picks the fallback folder, shows it in the edit box,
// creates the folder on disk and writes it to the settings file.
TEST_F(StartupTest, WithoutASettingsFileTheOutputFolderFallsBackIsMadeAndStored) {
  Create();
  EXPECT_EQ(form->OutputFolder, DefaultOutputFolder());
  EXPECT_EQ(form->suiEdit1.Text, DefaultOutputFolder());
  EXPECT_TRUE(fs::is_directory(DefaultOutputFolder()));
  // The "?" default tells a missing key apart from a stored value.
  EXPECT_EQ(Settings().ReadString("OutPath", "OutPath", "?"), DefaultOutputFolder());
  // The other creation steps.
  EXPECT_EQ(form->Paused, "NO");
  EXPECT_EQ(form->JoinPhase, "NO");
  EXPECT_EQ(form->suiComboBox1.ItemIndex, 2);
  EXPECT_EQ(form->suiComboBox2.ItemIndex, 3);
  EXPECT_EQ(form->suiComboBox3.ItemIndex, 0);
  EXPECT_EQ(form->Skin.Kind, TSkinKind::Design);  // no skin stored
  // A plain first start shows no message box.
  EXPECT_TRUE(platform.Calls("MessageBox").empty());
}

TEST_F(StartupTest, TheStoredOutputFolderIsUsedMadeOrReplacedByTheFallback) {
  const std::string existing = dir.file("videos"), missing = dir.file("new/deeper/videos");
  const std::string blocker = dir.file("a-file");
  fs::create_directories(existing);
  // A regular file, so neither this path nor any folder beneath it can become a directory.
  std::ofstream(blocker) << "not a folder";
  struct Case {
    const char *What;
    std::string Stored;  // "" with Write false: no OutPath at all
    bool Write;
    std::string Used;
    std::string StoredAfter;
  };
  // Every value that gives no usable folder falls back to the default, and the default is written
  // back over the bad value, so the next start reads a good one.
  const Case cases[] = {
      {"an existing folder", existing, true, existing, existing},
      {"a missing folder is made with its parents", missing, true, missing, missing},
      {"a folder that cannot be made", blocker + "/videos", true, DefaultOutputFolder(),
       DefaultOutputFolder()},
      {"a file in the folder's place", blocker, true, DefaultOutputFolder(), DefaultOutputFolder()},
      {"an empty value", "", true, DefaultOutputFolder(), DefaultOutputFolder()},
      {"the value Error", "Error", true, DefaultOutputFolder(), DefaultOutputFolder()},
      {"a settings file without OutPath", "", false, DefaultOutputFolder(), DefaultOutputFolder()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts from a fresh settings file so the folder stored by the previous case cannot
    // leak into this one.
    fs::remove(Files().SettingsFile);
    TIniFile settings = Settings();
    // The row without OutPath still writes another key, so a settings file exists that merely
    // lacks the key; the no-file case is the previous test. ASSERT stops the case if the write
    // fails.
    ASSERT_TRUE(c.Write ? settings.WriteString("OutPath", "OutPath", c.Stored)
                        : settings.WriteString("skin", "SetSkin", "Error"));
    Create();
    EXPECT_EQ(form->OutputFolder, c.Used);
    EXPECT_EQ(form->suiEdit1.Text, c.Used);
    // In every case the folder in use, stored or fallback, exists after creation.
    EXPECT_TRUE(fs::is_directory(c.Used));
    EXPECT_EQ(Settings().ReadString("OutPath", "OutPath", "?"), c.StoredAfter);
  }
}

// The second argument picks the layout: true keeps settings, temporary files and help beside the
// program.
TEST_F(StartupTest, APortableCopyKeepsItsFilesBesideItAnInstalledOneInTheUsersFolders) {
  const TProgramFiles portable = LocateProgramFiles(programFolder, true, User());
  EXPECT_EQ(portable.SettingsFile, programFolder + "/system.ini");
  EXPECT_EQ(portable.TempFolder, programFolder + "/temp");
  EXPECT_EQ(portable.HelpFile, programFolder + "/help/index.html");
  EXPECT_EQ(portable.LibraryFolder(), programFolder + "/LibAV");
  EXPECT_EQ(portable.DefaultOutputFolder, DefaultOutputFolder());

  const TProgramFiles installed = LocateProgramFiles(programFolder, false, User());
  // An installed copy keeps settings under the config folder and temporary files under the cache
  // folder that User() supplies.
  EXPECT_EQ(installed.SettingsFile, dir.file("config/velmora/system.ini"));
  EXPECT_EQ(installed.TempFolder, dir.file("cache/velmora/temp"));
  // The library folder stays beside the program in both layouts.
  EXPECT_EQ(installed.LibraryFolder(), programFolder + "/LibAV");
  // The help manual of a copy without one beside it: in the data folder
  // beside its bin/, as installed.
  const std::string manual = dir.file("share/velmora/help/index.html");
  // A manual is made in share/ beside the program folder's parent, found, then removed so later
  // steps see no manual there.
  fs::create_directories(fs::path(manual).parent_path());
  std::ofstream(manual) << "help";
  EXPECT_EQ(LocateProgramFiles(programFolder, false, User()).HelpFile, manual);
  fs::remove_all(dir.file("share"));

  // The installed copy's first start: settings written to the user's
  // folder, nothing beside the program, nothing said.
  Create(Files(false));
  EXPECT_EQ(TIniFile(installed.SettingsFile).ReadString("OutPath", "OutPath", "?"),
            DefaultOutputFolder());
  // The installed start wrote nothing beside the program.
  EXPECT_FALSE(fs::exists(programFolder + "/system.ini"));
  // Queues the answer for the next folder dialog; the button click then stores the chosen folder
  // in the installed settings file, not beside the program.
  platform.QueueFolder(dir.file("home"));
  form->suiButton3Click();
  EXPECT_EQ(TIniFile(installed.SettingsFile).ReadString("OutPath", "OutPath", "?"),
            dir.file("home"));
  EXPECT_TRUE(platform.Calls("MessageBox").empty());
}

// Writability is probed by actually creating a file, not by reading permission bits.
TEST_F(StartupTest, AFolderIsWritableOnlyWhenAFileCanBeMadeInIt) {
  EXPECT_TRUE(IsWritableFolder(programFolder));
  EXPECT_TRUE(fs::is_empty(programFolder));  // the probe file is gone again
  EXPECT_FALSE(IsWritableFolder(dir.file("missing")));
  EXPECT_FALSE(IsWritableFolder("/proc"));  // no file can be made there, not even by root
  // Root ignores permission bits, so the read-only check only runs for other users.
  if (geteuid() != 0) {
    fs::permissions(programFolder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(IsWritableFolder(programFolder));
    // Permissions are restored so later steps and the fixture's cleanup can write there.
    fs::permissions(programFolder, fs::perms::owner_all);
  }
  // The program in a folder it may write: the portable layout.
  EXPECT_EQ(LocateProgramFiles(programFolder).SettingsFile, programFolder + "/system.ini");
}

TEST_F(StartupTest, TheUsersFoldersFollowTheXdgVariablesWhenAbsolute) {
  struct Variables {
    const char *Config, *Cache;
    std::string ConfigHome, CacheHome;
  };
  const std::string home = dir.file("home");
  // Unset variables, and relative or empty ones, fall back to .config and .cache under HOME; only
  // absolute values are used as given.
  const Variables cases[] = {
      {nullptr, nullptr, home + "/.config", home + "/.cache"},
      {"/xdg/config", "/xdg/cache", "/xdg/config", "/xdg/cache"},
      {"relative/config", "", home + "/.config", home + "/.cache"},
  };
  // HOME is set for the whole loop; the XDG variables are set per case and restored at the end of
  // each iteration.
  test::ScopedEnvironment scopedHome("HOME", home.c_str());
  for (const Variables &v : cases) {
    test::ScopedEnvironment config("XDG_CONFIG_HOME", v.Config);
    test::ScopedEnvironment cache("XDG_CACHE_HOME", v.Cache);
    const TUserFolders user = UserFoldersOfThisProcess();
    EXPECT_EQ(user.Home, home);
    EXPECT_EQ(user.ConfigHome, v.ConfigHome);
    EXPECT_EQ(user.CacheHome, v.CacheHome);
  }
}

TEST_F(StartupTest, AnInstalledProgramFindsItsThemeFilesInTheDataFolder) {
  const fs::path prefix = dir.file("usr");
  fs::create_directories(prefix / "bin");
  // With no skins folder anywhere, the answer is the folder beside the program.
  EXPECT_EQ(LocateProgramFiles((prefix / "bin").string(), false, User()).SkinFolder,
            (prefix / "bin/skins").string());
  fs::create_directories(prefix / "share/velmora/skins");
  // Once the data folder's skins exist, an installed copy uses them.
  EXPECT_EQ(LocateProgramFiles((prefix / "bin").string(), false, User()).SkinFolder,
            (prefix / "share/velmora/skins").string());
  // A portable copy's own skins come first.
  fs::create_directories(prefix / "bin/skins");
  EXPECT_EQ(LocateProgramFiles((prefix / "bin").string(), true, User()).SkinFolder,
            (prefix / "bin/skins").string());
}

// A full stop is added after a letter, digit or Chinese character ("abc" to "abc.", "7" to "7.")
// but not after "!", "." or ")", and not to empty text. FFmpegException gets the warning icon,
// other std exceptions the error icon, and a non-std exception such as the int 42 a fixed
// unknown-error text.
TEST(ErrorBoxTest, TheMessageEndsInAFullStopAndTheIconTellsTheEnginesErrors) {
  struct Case {
    std::exception_ptr Error;
    std::string Text;
    TMsgIcon Icon;
  };
  const Case cases[] = {
      {std::make_exception_ptr(std::runtime_error("abc")), "abc.", TMsgIcon::Error},
      {std::make_exception_ptr(std::runtime_error("错误!")), "错误!", TMsgIcon::Error},
      {std::make_exception_ptr(FFmpegException("abc")), "abc.", TMsgIcon::Warning},
      {std::make_exception_ptr(FFmpegException("错误!")), "错误!", TMsgIcon::Warning},
      {std::make_exception_ptr(std::runtime_error("文件已存在")), "文件已存在.", TMsgIcon::Error},
      {std::make_exception_ptr(std::runtime_error("done.")), "done.", TMsgIcon::Error},
      {std::make_exception_ptr(std::runtime_error("(x)")), "(x)", TMsgIcon::Error},
      {std::make_exception_ptr(std::runtime_error("7")), "7.", TMsgIcon::Error},
      {std::make_exception_ptr(std::runtime_error("")), "", TMsgIcon::Error},
      {std::make_exception_ptr(42), "未知错误.", TMsgIcon::Error},
  };
  for (const Case &c : cases) {
    const TErrorBox box = ErrorBoxFor(c.Error);
    EXPECT_EQ(box.Text, c.Text);
    EXPECT_EQ(box.Icon, c.Icon) << c.Text;
  }
}

// The second text of each box is the window title.
TEST_F(StartupTest, ErrorsThatReachTheApplicationGoToTheErrorBoxWhileTheWindowLives) {
  Create();
  TApplication &application = TApplication::Instance();
  application.HandleException(std::make_exception_ptr(std::runtime_error("abc")));
  application.HandleException(std::make_exception_ptr(FFmpegException("错误!")));
  const std::vector<TPlatformCall> boxes = platform.Calls("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Texts, (std::vector<std::string>{"abc.", "Velmora"}));
  EXPECT_EQ(boxes[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(boxes[1].Texts, (std::vector<std::string>{"错误!", "Velmora"}));
  EXPECT_EQ(boxes[1].Icon, TMsgIcon::Warning);
  EXPECT_EQ(boxes[1].Buttons, TMsgButtons::Ok);

  form.reset();  // the window is gone: the error goes to standard error
  platform.ClearCalls();
  application.HandleException(std::make_exception_ptr(std::runtime_error("late")));
  // Once the window is gone no box is recorded.
  EXPECT_TRUE(platform.Calls("MessageBox").empty());
}

// Builds nested folders, files and a link to a file outside, to check that closing removes the
// whole tree.
TEST_F(StartupTest, ClosingRemovesTheTemporaryFolderWithEverythingInIt) {
  Create();
  const fs::path temp = Files().TempFolder;
  fs::create_directories(temp / "deep/er");
  std::ofstream(temp / "a.tmp") << "a";
  std::ofstream(temp / "deep/er/b.tmp") << "b";
  const fs::path kept = dir.file("kept.txt");
  std::ofstream(kept) << "kept";
  fs::create_symlink(kept, temp / "link-to-kept");
  // The close query allows closing.
  EXPECT_TRUE(form->FormCloseQuery());
  form->FormClose();
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(kept));  // a link inside is removed, not followed
  // Only the temporary folder goes; the program folder that holds it stays.
  EXPECT_TRUE(fs::is_directory(programFolder));

  // Without a temporary folder there is nothing to do.
  form->FormClose();
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(platform.Calls("MessageBox").empty());
}

TEST_F(StartupTest, TheHelpMenuOpensTheHelpFileTheWebSiteAndAMail) {
  Create();
  int abouts = 0, updates = 0;
  form->Windows.ShowAbout = [&] { ++abouts; };
  form->Windows.ShowUpdate = [&] { ++updates; };
  // The first help click comes before the help file exists and yields the not-found box; the
  // second opens the file.
  form->N3Click();  // no help file beside the program
  std::filesystem::create_directories(std::filesystem::path(Files().HelpFile).parent_path());
  std::ofstream(Files().HelpFile) << "help";
  form->N3Click();
  form->N9Click();
  form->N5Click();
  form->N4Click();
  form->N12Click();
  // Only the second help click, N9 and N5 reach ShellOpen, in that order; N4 and N12 call the
  // about and update windows once each.
  EXPECT_EQ(Texts(platform.Calls("ShellOpen")),
            (std::vector<std::string>{programFolder + "/help/index.html", "https://velmora.example.org/",
                                      "mailto:support@velmora.example.org"}));
  EXPECT_EQ(Texts(platform.Calls("MessageBox")),
            std::vector<std::string>{"找不到帮助文件：" + programFolder + "/help/index.html"});
  EXPECT_EQ(abouts, 1);
  EXPECT_EQ(updates, 1);

  // What cannot be opened is said with the reason and where to find it:
  // the help when no browser takes it, the web site that could not even be
  // started, the mail without a mail program.
  platform.ClearCalls();
  // With no program to open them, the help box adds that any browser will do and the mail box
  // gives the address.
  platform.SetShellOpenRefusal(TOpenRefusal::NoProgram);
  form->N3Click();
  form->N5Click();
  // Here the open could not even be started; that box gives only the reason.
  platform.SetShellOpenResult(false);
  form->N9Click();
  EXPECT_EQ(Texts(platform.Calls("MessageBox")),
            (std::vector<std::string>{
                "无法打开：" + programFolder + "/help/index.html\n原因：系统中没有可以打开它的网页浏览器。"
                "\n帮助是一个网页文件，也可以用任何浏览器打开它。",
                "无法打开：mailto:support@velmora.example.org\n原因：系统中没有可以打开它的邮件程序。"
                "\n作者的信箱：support@velmora.example.org",
                "无法打开：https://velmora.example.org/\n原因：系统中没有可以打开它的网页浏览器。"}));
}

// The password check is called on every show, not only the first.
TEST_F(StartupTest, ShowingTheWindowRunsThePasswordCheckEveryTime) {
  Create();
  int checks = 0;
  form->Windows.StartupPasswordCheck = [&] { ++checks; };
  form->FormShow();
  form->FormShow();
  EXPECT_EQ(checks, 2);
}

}  // namespace
}  // namespace velmora
