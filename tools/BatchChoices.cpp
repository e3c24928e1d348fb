#include "tools/BatchChoices.h"

namespace velmora {

namespace {

// The options of velmora-join that choose something about one merge. Left
// out are those that are about the run itself: --json (a batch always
// reports in JSON), --plan, --list-presets and --help.
const TBatchChoice kChoices[] = {
    {"preset", "--preset", "-p", TChoiceKind::Value},
    {"video-quality", "--video-quality", "", TChoiceKind::Value},
    {"audio-quality", "--audio-quality", "", TChoiceKind::Value},
    {"frame-rate", "--frame-rate", "", TChoiceKind::Value},
    {"aspect", "--aspect", "", TChoiceKind::Value},
    {"size", "--size", "", TChoiceKind::Value},
    {"after", "--after", "", TChoiceKind::Value},
    {"fit", "--fit", "", TChoiceKind::Value},
    {"jobs", "--jobs", "-j", TChoiceKind::Value},
    {"threads", "--threads", "", TChoiceKind::Value},
    {"sort", "--sort", "", TChoiceKind::Value},
    {"output-folder", "--output-folder", "-o", TChoiceKind::Path},
    {"no-chapters", "--no-chapters", "", TChoiceKind::Flag},
    {"overwrite", "--overwrite", "", TChoiceKind::Flag},
    {"one-pass", "--one-pass", "", TChoiceKind::Flag},
    {"copy", "--copy", "", TChoiceKind::Copy},
};

}  // namespace

const TBatchChoice *FindChoiceByKey(std::string_view key) {
  for (const TBatchChoice &choice : kChoices)
    if (key == choice.Key) return &choice;
  return nullptr;
}

const TBatchChoice *FindChoiceByOption(std::string_view option) {
  if (option == "--copy=auto" || option == "--copy=smart") option = "--copy";
  for (const TBatchChoice &choice : kChoices)
    if (option == choice.Option || (*choice.Short && option == choice.Short)) return &choice;
  return nullptr;
}

namespace {

// The manifest's value of each form of --copy.
struct TCopyForm {
  const char *Argument;
  const char *Value;
};
constexpr TCopyForm kCopyForms[] = {
    {"--copy", "true"}, {"--copy=auto", "\"auto\""}, {"--copy=smart", "\"smart\""}};

}  // namespace

std::string CopyChoiceValue(std::string_view argument) {
  for (const TCopyForm &form : kCopyForms)
    if (argument == form.Argument) return form.Value;
  return {};
}

bool IsCopyChoiceWord(std::string_view word) { return word == "auto" || word == "smart"; }

std::string ChoiceKeys() {
  std::string keys = "sources";
  for (const TBatchChoice &choice : kChoices) keys += std::string(", ") + choice.Key;
  return keys;
}

}  // namespace velmora
