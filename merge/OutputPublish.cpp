/*
 * Moves a finished output from its temporary name to the name asked for. Under the overwrite rule
 * it renames straight over the wanted name. Otherwise it walks the candidates FirstUsableName
 * offers, renaming without replacement, and stops at the first success or the first error other
 * than EEXIST. TemporaryOutputName gives the hidden name written meanwhile.
 */
#include "merge/OutputPublish.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "merge/FileNames.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Renames without replacing anything; errno EEXIST when `to` exists.
bool RenameWithoutReplacing(const std::string &from, const std::string &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // EINVAL or ENOSYS means the flag or call is not supported. Any other error, EEXIST included,
  // goes back to the caller in errno.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that kind of rename: a hard link fails the same
  // way when the name exists.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  // After the link the file is reachable under `to`, and the temporary name is dropped.
  return true;
}

}  // namespace

std::string TemporaryOutputName(const std::string &output) {
  const fs::path path(output);
  const std::string name = path.filename().string();
  const std::string extension = FileExtension(name);
  // The hidden name is in the same folder as the output, so the later rename stays within one file
  // system.
  return (path.parent_path() / ("." + WithExtension(name, "") + ".part" + extension)).string();
}

std::string PublishOutput(const std::string &temporary, const std::string &wanted,
                          TFileExistsRule rule,
                          const std::function<bool(const std::string &)> &allowed,
                          std::string &error) {
  // When `allowed` refuses the wanted name, even the overwrite rule falls through to the search
  // for a new name.
  if (rule == TFileExistsRule::Overwrite && allowed(wanted)) {
    if (::rename(temporary.c_str(), wanted.c_str()) == 0) return wanted;
    error = wanted + ": " + std::strerror(errno);
    return {};
  }
  std::string published;
  int failure = 0;
  FirstUsableName(wanted, false, [&](const std::string &name, bool) {
    if (!allowed(name)) return false;
    if (RenameWithoutReplacing(temporary, name)) {
      published = name;
      return true;
    }
    // EEXIST means the name was taken meanwhile, so the next candidate is tried. Any other error
    // ends the search and keeps its errno for the message.
    if (errno == EEXIST) return false;
    failure = errno;
    return true;
  });
  // `failure` stays 0 when every candidate was refused or taken.
  if (published.empty()) error = wanted + ": " + std::strerror(failure);
  return published;
}

}  // namespace velmora
