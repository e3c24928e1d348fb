#pragma once
// The choices a merge of a batch can carry: velmora-join's options by their
// long names without the dashes. This table is the one place that says which
// options a manifest's entry takes and how each is written; a new option of
// the merge is added here to be taken in a batch.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class TChoiceKind {
  Value,  // a string or a number, given as the option's value
  Path,   // a folder; relative to the manifest's folder
  Flag,   // true gives the option, false leaves it out
  Copy,   // true: --copy; "auto": --copy=auto; false: neither
};

struct TBatchChoice {
  const char *Key;     // "output-folder"
  const char *Option;  // "--output-folder"
  const char *Short;   // "-o", or "" when none
  TChoiceKind Kind;
};

// The choice named `key` in a manifest, or null.
const TBatchChoice *FindChoiceByKey(std::string_view key);
// The choice an option of the command line gives ("--preset", "-p",
// "--copy=auto", "--copy=smart"), or null.
const TBatchChoice *FindChoiceByOption(std::string_view option);
// A manifest's value for a form of --copy ("true", "\"auto\"", "\"smart\"");
// empty for any other argument.
std::string CopyChoiceValue(std::string_view argument);
// Whether a manifest's "copy" text names a form of it ("auto", "smart").
bool IsCopyChoiceWord(std::string_view word);
// The keys, for messages.
std::string ChoiceKeys();

}  // namespace velmora
