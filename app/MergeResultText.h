#pragma once
// The end of a merge in the user's words, for the window's status bar and
// message boxes and for the command-line merge's last line.
#include <string>

#include "merge/MergeResult.h"

namespace velmora {

// Why a check failed.
std::string CheckFailureText(const TMergeCheckReport &report);
// A passed check: the file, its duration and its size.
std::string CheckPassedText(const std::string &path, const TMergeCheckReport &report);
// Why the merge failed, without the "failed" heading: why it could not
// start or read its joined file, which sources failed and why the final
// file is not what was asked for.
std::string MergeFailureText(const TMergeResultRecord &result);
// The sources a merge read short, each with what could be read of it
// ("第2个文件不完整：只能读出 3.9 秒（文件标明 8.0 秒）"), joined by "；"; "" for none.
std::string ReadShortText(const TMergeResultRecord &result);
// The log line of a merge that could not start ("" when it has none).
std::string StartFailureLogLine(const TMergeResultRecord &result);
// What the status bar shows when the merge is over.
std::string MergeEndText(const TMergeResultRecord &result);

}  // namespace velmora
