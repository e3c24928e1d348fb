#pragma once
// A batch's manifest: a JSON array of merges, each an object with its
// `sources` (paths, in order) and any of velmora-join's choices by their
// long names (tools/BatchChoices.h). Each entry becomes the command line of
// one velmora-join run. Relative paths are taken from the manifest's folder.
// A file that is no JSON array is refused as a whole; an entry that is wrong
// (an unknown key, a value of the wrong kind, no sources, the same merge as
// an entry before it) keeps its reason,
// with its place in the file, and fails alone when its turn comes.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct TBatchMerge {
  int Number = 0;                      // its place in the manifest, from 1
  std::vector<std::string> Sources;    // absolute, in the order given
  std::string OutputFolder;            // absolute
  std::string Preset;                  // as given; empty: the first preset
  std::vector<std::string> Arguments;  // velmora-join's (--json, the choices, -o, the sources)
  // A hash of the arguments: the merge is known by it, wherever it stands
  // in the manifest; an edited entry is another merge.
  std::string Identity;
  std::string Error;  // why the entry cannot run ("m.json:4:7: merge 2: ..."); empty when it can
};

struct TBatchManifest {
  std::string Path;  // absolute
  std::vector<TBatchMerge> Merges;
};

// The manifest as a whole cannot be used; the message says where and why.
class TManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The manifest at `path` (named so in messages). A merge without an output
// folder writes into `currentFolder`. Raises TManifestError.
TBatchManifest ReadManifest(const std::string &path, const std::string &currentFolder);

// The same from the manifest's text.
TBatchManifest ParseManifest(std::string_view text, const std::string &path,
                             const std::string &currentFolder);

}  // namespace velmora
