/*
 * Path and file-name helpers built on std::filesystem for the job list and the merge. Extensions
 * are taken after the last dot of the file name only. FirstUsableName asks its callback about
 * candidate names until one is accepted.
 */
#include "merge/FileNames.h"

#include <filesystem>

namespace velmora {

namespace fs = std::filesystem;

std::string FileExtension(const std::string &path) {
  const std::string name = fs::path(path).filename().string();
  // Only the file name is searched, so a dot in a folder name is ignored; "a.tar.gz" gives ".gz".
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FileBaseName(const std::string &path) {
  const std::string name = fs::path(path).filename().string();
  // Without a dot, rfind returns npos and the whole name is kept.
  return name.substr(0, name.rfind('.'));
}

std::string WithExtension(const std::string &path, const std::string &extension) {
  const fs::path p(path);
  return (p.parent_path() / (FileBaseName(path) + extension)).string();
}

std::string AsciiUpper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool IsDatFile(const std::string &path) { return AsciiUpper(FileExtension(path)) == ".DAT"; }

bool SameFile(const std::string &a, const std::string &b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  // equivalent reports false, with an error, when either file is missing. Comparing the weakly
  // canonical forms then still matches paths to files not yet made.
  if (fs::equivalent(a, b, error)) return true;
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

bool FileExists(const std::string &path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string FirstUsableName(const std::string &path, bool reuseExisting,
                            const std::function<bool(const std::string &, bool)> &usable) {
  const std::string extension = FileExtension(path);
  // For example, "clip(New_2).mp4" gives the base "clip", so the candidates are "clip.mp4", then
  // "clip(New_1).mp4" and so on. The loop ends only when `usable` accepts a name.
  std::string base = WithExtension(path, "");
  if (const auto mark = base.find(kNewNameMark); mark != std::string::npos) base.resize(mark);
  const std::string plain = base + extension;
  if (usable(plain, reuseExisting)) return plain;
  for (int n = 1;; ++n) {
    const std::string numbered = base + kNewNameMark + std::to_string(n) + ")" + extension;
    if (usable(numbered, false)) return numbered;
  }
}

TFileKind KindOfFile(const std::string &path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  switch (status.type()) {
    case fs::file_type::regular: return TFileKind::Regular;
    case fs::file_type::not_found: return TFileKind::Missing;
    case fs::file_type::directory: return TFileKind::Folder;
    case fs::file_type::fifo: return TFileKind::Pipe;
    case fs::file_type::block:
    case fs::file_type::character: return TFileKind::Device;
    case fs::file_type::socket: return TFileKind::Socket;
    // Other types, such as none or unknown, count as Missing when the status call reported an
    // error, and as Other otherwise.
    default: return error ? TFileKind::Missing : TFileKind::Other;
  }
}

}  // namespace velmora
