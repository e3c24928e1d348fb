/*
 * Maps each smart-road reason to the text the plan shows and to a short name for scripts, using
 * one constant table searched in order. Both lookups go through WordsOf, so a reason with no row,
 * such as None, gives an empty string in either form. SmartPartText builds a source's line from
 * whether it is copied and from its reason.
 */
#include "app/SmartPartWords.h"

namespace velmora {

namespace {

struct TReasonWords {
  TSmartReason Reason;
  const char *Text;  // as the plan shows it
  const char *Name;  // for scripts
};
constexpr TReasonWords kReasons[] = {
    {TSmartReason::NoPicture, "没有画面", "no picture"},
    {TSmartReason::Codec, "编码不同", "codec"},
    {TSmartReason::Profile, "档次不同", "profile"},
    {TSmartReason::Level, "级别不同", "level"},
    {TSmartReason::Size, "尺寸不同", "size"},
    {TSmartReason::SampleAspect, "像素宽高比不同", "sample aspect"},
    {TSmartReason::FrameRate, "帧率不同", "frame rate"},
    {TSmartReason::PixelFormat, "像素格式不同", "pixel format"},
    {TSmartReason::FieldOrder, "场序不同", "field order"},
    {TSmartReason::Colour, "色彩描述不同", "colour"},
    {TSmartReason::Turn, "画面方向不同", "rotation"},
    {TSmartReason::Setup, "编码参数不同", "codec setup"},
    {TSmartReason::Sound, "声音不同", "sound"},
};

// Linear search in which the first matching row wins; null means the reason has no row, and both
// callers turn that into an empty string.
const TReasonWords *WordsOf(TSmartReason reason) {
  for (const TReasonWords &row : kReasons)
    if (row.Reason == reason) return &row;
  return nullptr;
}

}  // namespace

std::string SmartReasonText(TSmartReason reason) {
  const TReasonWords *words = WordsOf(reason);
  return words ? words->Text : "";
}

std::string SmartReasonName(TSmartReason reason) {
  const TReasonWords *words = WordsOf(reason);
  return words ? words->Name : "";
}

std::string SmartPartText(const TSmartPart &part) {
  // An encoded source shows its reason inside the brackets. A copied source whose reason is Sound
  // has its picture copied and its sound encoded. Any other copied source reads just 复制.
  if (!part.Copied) return "编码（与其他文件一致：" + SmartReasonText(part.Reason) + "）";
  if (part.Reason == TSmartReason::Sound) return "复制画面，编码声音（与其他文件一致：声音不同）";
  return "复制";
}

}  // namespace velmora
