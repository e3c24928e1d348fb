/*
 * Reads a manifest's bytes, parses them as JSON and turns each element of the top-level array into
 * a TBatchMerge. ReadManifest loads the file and hands the text to ParseManifest, which calls
 * ReadEntry for each element. ReadEntry checks each key through AddChoice, reads the sources
 * through ReadSources, then builds the velmora-join arguments and hashes them into the merge's
 * Identity. A fault in one entry is raised as TEntryFault, caught per entry and kept in that
 * merge's Error. A fault in the whole file is raised as TManifestError.
 */
#include "tools/BatchManifest.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/BatchChoices.h"
#include "tools/ContentHash.h"
#include "tools/JsonReader.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// A fault of one entry, at its place.
struct TEntryFault {
  // Where the offending value or key stands, so the message can point at it as path:line:column.
  TJsonPlace Place;
  std::string What;
};

std::string PlaceText(const std::string &path, const TJsonPlace &place) {
  return path + ":" + std::to_string(place.Line) + ":" + std::to_string(place.Column);
}

// A relative path is joined to the manifest's folder and normalized lexically, without touching
// the disk. From folder "/x/y", "../a.mp4" becomes "/x/a.mp4".
std::string Absolute(const std::string &path, const fs::path &folder) {
  const fs::path given(path);
  return (given.is_absolute() ? given : folder / given).lexically_normal().string();
}

std::string Quoted(const std::string &key) { return "'" + key + "'"; }

// What the value of `choice` gives on the command line; raises TEntryFault.
void AddChoice(const TBatchChoice &choice, const TJsonMember &member, const fs::path &folder,
               std::vector<std::string> &arguments, std::string &outputFolder) {
  const TJsonValue &value = member.Value;
  using TKind = TJsonValue::TKind;
  // Every call of this lambda throws, so the code after a failed kind check never runs.
  const auto wrong = [&](const std::string &takes) {
    throw TEntryFault{value.Place,
                      Quoted(member.Key) + " takes " + takes + ", not " + JsonKindName(value.Kind)};
  };
  // Flag and Copy add an argument only for true or a word, and false adds nothing. Path adds no
  // argument here: ReadEntry passes the folder as --output-folder. Value adds the option and its
  // text as two separate arguments.
  switch (choice.Kind) {
    case TChoiceKind::Flag:
      if (value.Kind != TKind::Bool) wrong("true or false");
      if (value.Bool) arguments.push_back(choice.Option);
      return;
    case TChoiceKind::Copy:
      if (value.Kind == TKind::Bool) {
        if (value.Bool) arguments.push_back(choice.Option);
        return;
      }
      if (value.Kind != TKind::String || !IsCopyChoiceWord(value.Text))
        wrong("true, false, \"auto\" or \"smart\"");
      // The word is joined to the option with "=" into one argument.
      arguments.push_back(std::string(choice.Option) + "=" + value.Text);
      return;
    case TChoiceKind::Path:
      if (value.Kind != TKind::String) wrong("a path");
      if (value.Text.empty()) throw TEntryFault{value.Place, Quoted(member.Key) + " is empty"};
      outputFolder = Absolute(value.Text, folder);
      return;
    case TChoiceKind::Value:
      if (value.Kind != TKind::String && value.Kind != TKind::Number) wrong("a string or a number");
      if (value.Text.empty()) throw TEntryFault{value.Place, Quoted(member.Key) + " is empty"};
      arguments.push_back(choice.Option);
      arguments.push_back(value.Text);
      return;
  }
}

// Each source is checked and made absolute in the order given. The first bad item ends the whole
// entry.
void ReadSources(const TJsonValue &sources, const fs::path &folder, TBatchMerge &merge) {
  if (sources.Kind != TJsonValue::TKind::Array)
    throw TEntryFault{sources.Place, std::string("'sources' takes an array of paths, not ") +
                                         JsonKindName(sources.Kind)};
  if (sources.Items.empty()) throw TEntryFault{sources.Place, "'sources' is empty"};
  for (const TJsonValue &source : sources.Items) {
    if (source.Kind != TJsonValue::TKind::String || source.Text.empty())
      throw TEntryFault{source.Place,
                        std::string("a source is a path, not ") +
                            (source.Kind == TJsonValue::TKind::String ? "an empty string"
                                                                      : JsonKindName(source.Kind))};
    merge.Sources.push_back(Absolute(source.Text, folder));
  }
}

void ReadEntry(const TJsonValue &entry, const fs::path &folder, TBatchMerge &merge) {
  if (entry.Kind != TJsonValue::TKind::Object)
    throw TEntryFault{entry.Place,
                      std::string("a merge is an object, not ") + JsonKindName(entry.Kind)};
  // The entry is refused for a missing 'sources' before its other keys are looked at. A bad key in
  // file order is reported before a bad source.
  const TJsonValue *sources = entry.Find("sources");
  if (!sources) throw TEntryFault{entry.Place, "no 'sources'"};
  std::vector<std::string> choices;
  for (const TJsonMember &member : entry.Members) {
    if (member.Key == "sources") continue;
    const TBatchChoice *choice = FindChoiceByKey(member.Key);
    if (!choice)
      throw TEntryFault{member.KeyPlace,
                        "unknown key " + Quoted(member.Key) + " (known: " + ChoiceKeys() + ")"};
    AddChoice(*choice, member, folder, choices, merge.OutputFolder);
    // The preset keeps the value's text as written, after AddChoice has accepted it; TOutputNames
    // matches against that text.
    if (member.Key == "preset") merge.Preset = member.Value.Text;
  }
  ReadSources(*sources, folder, merge);
  // The arguments are --json, then the choices in the entry's key order, then the output folder,
  // then "--" so that a source whose path starts with '-' is not read as an option, then the
  // sources.
  merge.Arguments = {"--json"};
  merge.Arguments.insert(merge.Arguments.end(), choices.begin(), choices.end());
  merge.Arguments.insert(merge.Arguments.end(), {"--output-folder", merge.OutputFolder, "--"});
  merge.Arguments.insert(merge.Arguments.end(), merge.Sources.begin(), merge.Sources.end());
  // Each argument is followed by a NUL byte, so ["ab","c"] and ["a","bc"] hash differently.
  // Because the choices keep their key order, the same choices written in another order give
  // another Identity.
  TContentHash hash;
  for (const std::string &argument : merge.Arguments)
    hash.Add(argument), hash.Add(std::string_view("\0", 1));
  merge.Identity = hash.Hex();
}

}  // namespace

TBatchManifest ParseManifest(std::string_view text, const std::string &path,
                             const std::string &currentFolder) {
  TJsonValue document;
  try {
    document = ReadJson(text);
  } catch (const TJsonError &error) {
    // A JSON syntax error refuses the whole file, with the place the reader gives.
    throw TManifestError(PlaceText(path, error.Place) + ": " + error.what());
  }
  if (document.Kind != TJsonValue::TKind::Array)
    throw TManifestError(PlaceText(path, document.Place) +
                         ": a manifest is an array of merges, not " + JsonKindName(document.Kind));
  TBatchManifest manifest;
  // The manifest's path is made absolute against the process's current folder. Its parent is the
  // base for relative paths.
  manifest.Path = fs::absolute(path).lexically_normal().string();
  const fs::path folder = fs::path(manifest.Path).parent_path();
  for (const TJsonValue &entry : document.Items) {
    TBatchMerge merge;
    // Numbers count every entry, failed ones included, so merge N is always the Nth element.
    merge.Number = static_cast<int>(manifest.Merges.size()) + 1;
    // The default output folder is set before ReadEntry, so a path choice in the entry replaces
    // it.
    merge.OutputFolder = fs::absolute(currentFolder).lexically_normal().string();
    try {
      // Only earlier entries are compared, so the first of two duplicates runs and the second
      // fails. A failed entry has an empty Identity and so never matches.
      ReadEntry(entry, folder, merge);
      // Two entries that ask for the same merge would make the same output.
      for (const TBatchMerge &earlier : manifest.Merges)
        if (earlier.Identity == merge.Identity)
          throw TEntryFault{entry.Place,
                            "the same merge as merge " + std::to_string(earlier.Number)};
    } catch (const TEntryFault &fault) {
      // For example: "m.json:4:7: merge 2: 'sources' is empty".
      merge.Error = PlaceText(path, fault.Place) + ": merge " + std::to_string(merge.Number) +
                    ": " + fault.What;
      // Clearing these keeps a half-read merge from running or matching a later entry. Sources
      // read so far stay in place.
      merge.Arguments.clear();
      merge.Identity.clear();
    }
    // Every entry is kept, whether it failed or not, so positions and numbers stay aligned.
    manifest.Merges.push_back(std::move(merge));
  }
  return manifest;
}

TBatchManifest ReadManifest(const std::string &path, const std::string &currentFolder) {
  std::error_code error;
  // A folder is refused by name, with its own message, before any attempt to open it.
  if (fs::is_directory(path, error))
    throw TManifestError("cannot read the manifest " + path + ": it is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TManifestError("cannot read the manifest " + path + ": " + std::strerror(errno));
  // The whole file is read as raw bytes.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Only bad() counts as a read error; reaching the end of the file sets other flags, which is
  // normal.
  if (in.bad())
    throw TManifestError("cannot read the manifest " + path + ": " + std::strerror(errno));
  return ParseManifest(text, path, currentFolder);
}

}  // namespace velmora
