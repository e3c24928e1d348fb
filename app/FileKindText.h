#pragma once
// What a path is, in the user's words, for a file that cannot be a source.
#include <string>

#include "merge/FileNames.h"

namespace velmora {

// "是一个文件夹，不是媒体文件" for a folder, and so on; "" for a regular file.
std::string FileKindText(TFileKind kind);
// The path followed by what it is: the message for a refused source.
std::string NotAFileText(const std::string &path, TFileKind kind);

}  // namespace velmora
