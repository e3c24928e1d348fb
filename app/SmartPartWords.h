#pragma once
// What the smart road does with a source, in the words the plan shows in
// the window and on the command line: "复制", or "编码（与其他文件一致：尺寸不同）"
// with the first parameter in which it differs from the copied sources.
#include <string>

#include "merge/SmartChoice.h"

namespace velmora {

// "尺寸不同"; empty for None.
std::string SmartReasonText(TSmartReason reason);
// The source's line: copied, encoded and why, or copied with the sound
// encoded.
std::string SmartPartText(const TSmartPart &part);
// A short name of the reason for scripts ("size"; empty for None).
std::string SmartReasonName(TSmartReason reason);

}  // namespace velmora
