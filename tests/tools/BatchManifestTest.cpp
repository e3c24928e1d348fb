// A batch's manifest: each entry as velmora-join's command line, and the
// faults of a file or of one entry with their places.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/BatchManifest.h"

namespace velmora {
namespace {

using Words = std::vector<std::string>;

// Relative sources resolve against the manifest's folder "/videos", and an entry without
// "output-folder" gets the current folder "/home/me"; "../c.mp4" thus becomes "/c.mp4".
TBatchManifest Parse(const std::string &text) {
  return ParseManifest(text, "/videos/m.json", "/home/me");
}

// Each command line starts with "--json" and puts the sources after "--", which ends the options.
// A false flag such as "overwrite" adds nothing, "copy": true gives "--copy" while a string gives
// "--copy=auto", a numeric preset becomes the text "4", and a relative output folder resolves
// against "/videos".
TEST(BatchManifest, MakesEachEntryIntoACommandLineWithAbsolutePaths) {
  const TBatchManifest manifest = Parse(R"([
    {"sources": ["a.mp4", "/cam/b.mp4", "../c.mp4"]},
    {"preset": 4, "one-pass": true, "overwrite": false, "copy": "auto", "size": "176x144",
     "threads": 1, "output-folder": "out", "sources": ["sub/d.mkv"]},
    {"copy": true, "no-chapters": true, "output-folder": "/abs/out", "sources": ["e.avi"]},
    {"copy": "smart", "sources": ["f.mp4"]}
  ])");
  ASSERT_EQ(manifest.Merges.size(), 4u);
  EXPECT_EQ(manifest.Path, "/videos/m.json");
  const TBatchMerge &first = manifest.Merges[0];
  EXPECT_EQ(first.Number, 1);
  EXPECT_EQ(first.Error, "");
  EXPECT_EQ(first.Sources, (Words{"/videos/a.mp4", "/cam/b.mp4", "/c.mp4"}));
  EXPECT_EQ(first.OutputFolder, "/home/me");  // none given: the current folder
  EXPECT_EQ(first.Arguments, (Words{"--json", "--output-folder", "/home/me", "--", "/videos/a.mp4",
                                    "/cam/b.mp4", "/c.mp4"}));
  const TBatchMerge &second = manifest.Merges[1];
  EXPECT_EQ(second.Preset, "4");
  EXPECT_EQ(second.Arguments,
            (Words{"--json", "--preset", "4", "--one-pass", "--copy=auto", "--size", "176x144",
                   "--threads", "1", "--output-folder", "/videos/out", "--", "/videos/sub/d.mkv"}));
  EXPECT_EQ(manifest.Merges[2].Arguments,
            (Words{"--json", "--copy", "--no-chapters", "--output-folder", "/abs/out", "--",
                   "/videos/e.avi"}));
  EXPECT_EQ(manifest.Merges[3].Arguments,
            (Words{"--json", "--copy=smart", "--output-folder", "/home/me", "--", "/videos/f.mp4"}));
}

// Entries differing only in preset, in source order, or in an output folder of "." (which resolves
// to "/videos", not the default "/home/me") must each get their own 16-character identity.
TEST(BatchManifest, AnEntryIsKnownByWhatItAsksForSoAnEditedOneIsAnotherMerge) {
  const TBatchManifest manifest = Parse(R"([
    {"sources": ["a.mp4", "b.mp4"], "preset": 4},
    {"sources": ["a.mp4", "b.mp4"], "preset": 5},
    {"sources": ["b.mp4", "a.mp4"], "preset": 4},
    {"sources": ["a.mp4", "b.mp4"], "preset": 4, "output-folder": "."},
    {"preset": 4, "sources": ["a.mp4", "b.mp4"]}
  ])");
  std::vector<std::string> identities;
  // Only the first four entries are checked for distinct identities; the fifth repeats the first
  // with its keys reordered and is expected to be refused.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(manifest.Merges[i].Identity.size(), 16u);
    EXPECT_EQ(std::count(identities.begin(), identities.end(), manifest.Merges[i].Identity), 0);
    identities.push_back(manifest.Merges[i].Identity);
  }
  // The same merge again, with its keys in another order, would make the
  // same output.
  EXPECT_EQ(manifest.Merges[4].Error, "/videos/m.json:6:5: merge 5: the same merge as merge 1");
  // Where an entry stands does not change what it is.
  EXPECT_EQ(Parse(R"([{"sources": ["x.mp4"]}, {"preset": 4, "sources": ["a.mp4", "b.mp4"]}])")
                .Merges[1]
                .Identity,
            identities[0]);
}

TEST(BatchManifest, AFaultyEntryKeepsItsReasonAndPlaceWhileTheOthersAreRead) {
  struct Case {
    std::string entry;
    std::string error;  // after "/videos/m.json:"
  };
  const Case cases[] = {
      {R"("a.mp4")", "2:1: merge 1: a merge is an object, not a string"},
      {R"({"preset": 4})", "2:1: merge 1: no 'sources'"},
      {R"({"sources": "a.mp4"})", "2:13: merge 1: 'sources' takes an array of paths, not a string"},
      {R"({"sources": []})", "2:13: merge 1: 'sources' is empty"},
      {R"({"sources": ["a.mp4", 3]})", "2:23: merge 1: a source is a path, not a number"},
      {R"({"sources": [""]})", "2:14: merge 1: a source is a path, not an empty string"},
      {R"({"sources": ["a.mp4"], "trimm": "0:10"})",
       "2:24: merge 1: unknown key 'trimm' (known: sources, preset, "},
      {R"({"sources": ["a.mp4"], "json": true})", "2:24: merge 1: unknown key 'json'"},
      {R"({"sources": ["a.mp4"], "one-pass": "yes"})",
       "2:36: merge 1: 'one-pass' takes true or false, not a string"},
      {R"({"sources": ["a.mp4"], "copy": "on"})",
       "2:32: merge 1: 'copy' takes true, false, \"auto\" or \"smart\", not a string"},
      {R"({"sources": ["a.mp4"], "preset": [4]})",
       "2:34: merge 1: 'preset' takes a string or a number, not an array"},
      {R"({"sources": ["a.mp4"], "size": ""})", "2:32: merge 1: 'size' is empty"},
      {R"({"sources": ["a.mp4"], "output-folder": 7})",
       "2:41: merge 1: 'output-folder' takes a path, not a number"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    const TBatchManifest manifest = Parse("[\n" + c.entry + ",\n{\"sources\": [\"ok.mp4\"]}\n]");
    ASSERT_EQ(manifest.Merges.size(), 2u);
    // Compares only the start of the message, so messages that list all known keys need match just
    // their opening.
    EXPECT_EQ(manifest.Merges[0].Error.rfind("/videos/m.json:" + c.error, 0), 0u)
        << manifest.Merges[0].Error;
    EXPECT_TRUE(manifest.Merges[0].Arguments.empty());
    EXPECT_EQ(manifest.Merges[1].Error, "");
    EXPECT_EQ(manifest.Merges[1].Number, 2);
  }
}

// Faults of the whole text throw TManifestError with the manifest's path, line and column, whereas
// an empty array is a valid manifest with no merges.
TEST(BatchManifest, AFileThatIsNoJsonArrayIsRefusedWhole) {
  const std::pair<std::string, std::string> cases[] = {
      {"[{\"sources\": [\"a.mp4\"]},\n {\"sources\": [\"b.mp4\"]]",
       "/videos/m.json:2:23: expected ',' or '}', not ']'"},
      {"{\"sources\": [\"a.mp4\"]}",
       "/videos/m.json:1:1: a manifest is an array of merges, not an object"},
      {"", "/videos/m.json:1:1: no JSON value"},
  };
  for (const auto &[text, message] : cases) {
    try {
      Parse(text);
      // Reached only when parsing did not throw; an exception of any other type escapes the catch
      // and fails the test.
      ADD_FAILURE() << text;
    } catch (const TManifestError &error) {
      EXPECT_EQ(error.what(), message);
    }
  }
  EXPECT_TRUE(Parse("[]").Merges.empty());
  EXPECT_THROW(ReadManifest("/nonexistent/m.json", "/"), TManifestError);
}

}  // namespace
}  // namespace velmora
