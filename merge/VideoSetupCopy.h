#pragma once
// A copy of an encoded part file whose video track is given another
// decoder setup (extradata), its packets untouched: a part whose pictures
// carry their own parameter sets in the stream gets the model's setup, so
// that a join that takes its setup from its first part holds the model's
// whichever part comes first.
#include <string>

namespace velmora {

// Copies `from` into a new QuickTime file `to` with the video setup
// `setup`; false with the reason in `why`. The codec libraries must be
// loaded.
bool CopyWithVideoSetup(const std::string &from, const std::string &to, const std::string &setup,
                        std::string &why);

}  // namespace velmora
