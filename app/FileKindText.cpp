/*
 * Turns a file kind into the message for a refused source by searching a fixed table, and puts the
 * path in front of that message.
 */
#include "app/FileKindText.h"

namespace velmora {

namespace {

struct TKindText {
  TFileKind Kind;
  const char *Text;
};
constexpr TKindText kKindTexts[] = {
    {TFileKind::Missing, "文件不存在"},
    {TFileKind::Folder, "是一个文件夹，不是媒体文件"},
    {TFileKind::Pipe, "是一个管道（FIFO），不是媒体文件"},
    {TFileKind::Device, "是一个设备文件，不是媒体文件"},
    {TFileKind::Socket, "是一个套接字，不是媒体文件"},
    {TFileKind::Other, "不是一个普通文件"},
};

}  // namespace

std::string FileKindText(TFileKind kind) {
  for (const TKindText &entry : kKindTexts)
    if (entry.Kind == kind) return entry.Text;
  // A kind with no table entry, such as Regular, falls through to an empty text, so NotAFileText
  // then gives only the path and the separator.
  return {};
}

std::string NotAFileText(const std::string &path, TFileKind kind) {
  return path + "：" + FileKindText(kind);
}

}  // namespace velmora
