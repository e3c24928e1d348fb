/*
 * Works out where the program's files live. The user's home and XDG folders are found from the
 * environment, with the password database as a fallback for the home. A real write probe decides
 * whether settings and temporary files stay beside the executable or go below the user's
 * configuration and cache folders. The skin and help locations prefer the program folder and fall
 * back to an installed "share" folder next to it.
 */
#include "app/ProgramFiles.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/ProgramInfo.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char *kFolderName = "velmora";  // below the user's folders

std::string Environment(const char *name) {
  const char *value = std::getenv(name);
  // An unset variable reads as empty, just like a set but empty one.
  return value ? value : "";
}

// An XDG base folder: the variable when it holds an absolute path, otherwise
// the given folder below home.
std::string BaseFolder(const char *variable, const std::string &home, const char *fallback) {
  const std::string value = Environment(variable);
  // Empty or relative values fail is_absolute and fall back to the home folder.
  if (fs::path(value).is_absolute()) return value;
  return (fs::path(home) / fallback).string();
}

bool IsFolder(const fs::path &path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::string SkinFolderOf(const fs::path &programFolder) {
  const fs::path beside = programFolder / "skins";
  // lexically_normal folds away the ".." without touching the disk: "/usr/bin" gives
  // "/usr/share/velmora/skins".
  const fs::path installed = (programFolder / ".." / "share" / kFolderName / "skins").lexically_normal();
  // The installed folder is used only when the one beside the program is missing and the installed
  // one exists. In every other case the path beside the program is returned, even if it does not
  // exist.
  if (!IsFolder(beside) && IsFolder(installed)) return installed.string();
  return beside.string();
}

// The help manual's index page: beside the program (a portable copy, the
// build tree), or in the installed data folder when there is none beside it.
std::string HelpFileOf(const fs::path &programFolder) {
  const fs::path beside = programFolder / kHelpFileName;
  const fs::path installed =
      (programFolder / ".." / "share" / kFolderName / kHelpFileName).lexically_normal();
  // The error_code overloads report failure as false rather than throwing.
  std::error_code error;
  if (!fs::exists(beside, error) && fs::exists(installed, error)) return installed.string();
  return beside.string();
}

}  // namespace

TUserFolders UserFoldersOfThisProcess() {
  std::string home = Environment("HOME");
  // Falls back to the password database only when HOME is empty. If that lookup also fails, the
  // home stays empty and the XDG fallbacks become relative paths.
  if (home.empty())
    if (const passwd *user = getpwuid(getuid())) home = user->pw_dir;
  return {home, BaseFolder("XDG_CONFIG_HOME", home, ".config"),
          BaseFolder("XDG_CACHE_HOME", home, ".cache")};
}

std::string TProgramFiles::LibraryFolder() const {
  return (fs::path(ProgramFolder) / "LibAV").string();
}

TProgramFiles LocateProgramFiles(const std::string &programFolder, bool programFolderWritable,
                                 const TUserFolders &user) {
  const fs::path program(programFolder);
  // A writable program folder keeps both the settings and the temporary folder beside it.
  // Otherwise they go in kFolderName below the configuration and cache folders respectively.
  const fs::path settingsFolder =
      programFolderWritable ? program : fs::path(user.ConfigHome) / kFolderName;
  const fs::path tempParent = programFolderWritable ? program : fs::path(user.CacheHome) / kFolderName;
  TProgramFiles files;
  files.ProgramFolder = programFolder;
  files.SettingsFile = (settingsFolder / "system.ini").string();
  files.TempFolder = (tempParent / "temp").string();
  files.SkinFolder = SkinFolderOf(program);
  files.HelpFile = HelpFileOf(program);
  files.DefaultOutputFolder = (fs::path(user.Home) / "Video_Directory").string();
  return files;
}

TProgramFiles LocateProgramFiles(const std::string &programFolder) {
  return LocateProgramFiles(programFolder, IsWritableFolder(programFolder),
                            UserFoldersOfThisProcess());
}

bool IsWritableFolder(const std::string &folder) {
  // A quick permission check first; the probe below catches cases this check cannot, such as a
  // read-only mount.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return false;
  std::string probe = (fs::path(folder) / ".velmora-write-test-XXXXXX").string();
  // mkstemp replaces the X's in place, so it needs the string's writable buffer. The probe file is
  // closed and unlinked at once.
  const int descriptor = mkstemp(probe.data());
  if (descriptor < 0) return false;
  close(descriptor);
  unlink(probe.c_str());
  return true;
}

}  // namespace velmora
