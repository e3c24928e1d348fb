// velmora-join --batch: a manifest's merges with a report line each, faulty
// entries failing alone, a run killed halfway and run again, two runs at
// once, shards, Ctrl+C, and refused command lines.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "BatchProcess.h"
#include "JoinToolRun.h"
#include "support/TestSupport.h"
#include "tools/JsonReader.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test::BatchProcess;
using Names = std::vector<std::string>;

// What one report line says.
struct Report {
  // The merge's place in the manifest, counted from 1, so reports[1] is the first entry.
  int merge = 0;
  std::optional<std::int64_t> status;
  std::string outcome, output, message;
};

// Each line is one JSON object; merge and status are looked up with no check that the keys exist,
// so every report line must carry both.
Report ReadReport(const std::string &line) {
  const TJsonValue object = ReadJson(line);
  // A missing key, or one that holds no string, gives "", so a report without a message or output
  // compares equal to the empty string.
  const auto text = [&](const char *key) {
    const TJsonValue *value = object.Find(key);
    return value && value->Kind == TJsonValue::TKind::String ? value->Text : "";
  };
  Report report;
  report.merge = static_cast<int>(object.Find("merge")->Whole().value());
  report.status = object.Find("status")->Whole();
  report.outcome = text("outcome");
  report.output = text("output");
  report.message = text("message");
  return report;
}

// The reports of a run by merge; a merge reported twice fails the test.
std::map<int, Report> ReportsOf(const BatchProcess &run) {
  // Keyed by merge number, so the result is ordered by place in the manifest, and indexing a merge
  // that was never reported inserts an empty Report.
  std::map<int, Report> reports;
  for (const std::string &line : run.Reports()) {
    const Report report = ReadReport(line);
    // emplace keeps the first report when a merge comes again, and the test goes on with that one
    // after recording the failure.
    EXPECT_TRUE(reports.emplace(report.merge, report).second) << "reported twice: " << line;
  }
  return reports;
}

// A std::set, so the tests can compare against brace lists such as {1, 4} and use std::includes
// and std::set_intersection, which need sorted ranges.
std::set<int> WithOutcome(const std::map<int, Report> &reports, const std::string &outcome) {
  std::set<int> merges;
  for (const auto &[merge, report] : reports)
    if (report.outcome == outcome) merges.insert(merge);
  return merges;
}

// Every name in a folder, hidden ones too, sorted.
Names FolderNames(const std::string &folder) {
  Names names;
  std::error_code error;
  // With the error_code overload, a folder that does not exist gives an empty list instead of
  // throwing, which the Ctrl+C test relies on when "out" was never made.
  for (const auto &entry : fs::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  // Sorted so the list can be compared with the sorted Names the tests write out.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a fresh TempDir, and every path below is made with dir.file, so runs cannot see
// each other's manifests, state files or outputs.
class BatchTool : public ::testing::Test {
 protected:
  // A copy of a 0.4-second source under `name` in the test's folder.
  std::string Source(const std::string &name) {
    const std::string path = dir.file(name);
    fs::create_directories(fs::path(path).parent_path());
    // skip_existing makes a second call for the same name a no-op, which lets ManyMerges ask for
    // common.mpg once per manifest and lets a test loop call Source on every pass.
    fs::copy_file(test::ShortViewSource(), path, fs::copy_options::skip_existing);
    return path;
  }
  std::string Manifest(const std::string &text, const std::string &name = "m.json") {
    const std::string path = dir.file(name);
    // Truncates any earlier file of the same name, which is how a test swaps in an edited manifest
    // under the same path.
    std::ofstream(path) << text;
    return path;
  }
  // A manifest of `count` merges of two short sources each (s1.mpg and
  // common.mpg, s2.mpg and common.mpg, ...) into `folders` output folders in
  // turn, each merge on one processor.
  std::string ManyMerges(int count, int folders) {
    Source("common.mpg");
    std::string text = "[\n";
    for (int i = 1; i <= count; ++i) {
      Source("s" + std::to_string(i) + ".mpg");
      // Merge i goes to folder out(i % folders); with count 5 and folders 2, s1, s3 and s5 land in
      // out1 and s2 and s4 in out0. Only the last entry drops the comma, so the array stays valid
      // JSON.
      text += "{\"sources\": [\"s" + std::to_string(i) + ".mpg\", \"common.mpg\"], " +
              "\"output-folder\": \"out" + std::to_string(i % folders) +
              "\", \"jobs\": 1, \"threads\": 1}" + (i < count ? ",\n" : "\n");
    }
    return Manifest(text + "]\n");
  }
  // The names the outputs of ManyMerges should have, by folder.
  static std::map<std::string, Names> ManyOutputs(int count, int folders) {
    std::map<std::string, Names> outputs;
    for (int i = 1; i <= count; ++i)
      outputs["out" + std::to_string(i % folders)].push_back("ALL_s" + std::to_string(i) + ".avi");
    for (auto &[folder, names] : outputs) std::sort(names.begin(), names.end());
    return outputs;
  }
  // Lists out0 to out(folders-1). Comparing with ManyOutputs needs count to be at least folders,
  // or the expected map lacks a folder that this one holds as empty.
  std::map<std::string, Names> OutputFolders(int folders) const {
    std::map<std::string, Names> found;
    for (int f = 0; f < folders; ++f)
      found["out" + std::to_string(f)] = FolderNames(dir.file("out" + std::to_string(f)));
    return found;
  }

  // The test's own scratch folder; every source, manifest, state file and output lives under it.
  test::TempDir dir;
};

TEST_F(BatchTool, RunsEachMergeWithAReportLineAndFaultyEntriesFailAlone) {
  // The comma operator runs all four copies; sub/d.mpg shows that an output is named after the
  // source's file name and not its folder.
  Source("a.mpg"), Source("b.mpg"), Source("c.mpg"), Source("sub/d.mpg");
  // Entries 1 and 4 are valid. Entry 2 has a misspelt key, entry 3 names a missing file, and entry
  // 5 names an unknown preset.
  const std::string manifest = Manifest(R"([
  {"sources": ["a.mpg", "b.mpg"], "output-folder": "out"},
  {"sources": ["a.mpg"], "trimm": "0:10"},
  {"sources": ["c.mpg", "gone.mpg"], "output-folder": "out"},
  {"sources": ["sub/d.mpg", "b.mpg"], "output-folder": "out", "preset": "MKV"},
  {"sources": ["c.mpg"], "preset": "99", "output-folder": "out"}
])");
  BatchProcess run({"--batch", manifest, "--parallel", "2"});
  // Status 1 means the run finished but at least one merge failed, unlike the 2 that refused
  // command lines give.
  EXPECT_EQ(run.Wait(), 1) << run.Err();
  std::map<int, Report> reports = ReportsOf(run);
  // ASSERT and not EXPECT, so the reports[n] lookups below never read a default-made report.
  ASSERT_EQ(reports.size(), 5u) << run.Out();
  EXPECT_EQ(WithOutcome(reports, "done"), (std::set<int>{1, 4})) << run.Out();
  EXPECT_EQ(reports[1].output, dir.file("out/ALL_a.avi"));
  EXPECT_EQ(reports[4].output, dir.file("out/ALL_d.mkv"));
  EXPECT_EQ(reports[2].status, 2);
  EXPECT_EQ(reports[2].message, manifest +
                                    ":3:26: merge 2: unknown key 'trimm' (known: sources, "
                                    "preset, video-quality, audio-quality, frame-rate, "
                                    "aspect, size, after, fit, jobs, threads, sort, "
                                    "output-folder, no-chapters, overwrite, one-pass, copy)");
  EXPECT_EQ(reports[3].status, 2);
  EXPECT_EQ(reports[3].message, "no such file: " + dir.file("gone.mpg"));
  EXPECT_EQ(reports[5].status, 2);
  // An rfind at position 0 only checks the prefix, so the list of known presets that may follow is
  // not pinned.
  EXPECT_EQ(reports[5].message.rfind("unknown preset '99'", 0), 0u) << reports[5].message;
  // Each merge's progress under its place; the counts last.
  for (const char *line :
       {"[merge 1/5] [1/2] a.mpg: done in ", "[merge 4/5] [join] ended after ",
        "[merge 2/5] " /* its fault */, "[merge 3/5] velmora-join: no such file"})
    EXPECT_NE(run.Err().find(line), std::string::npos) << line << "\n" << run.Err();
  // 2 done plus 3 failed plus 0 skipped accounts for all 5 merges.
  EXPECT_EQ(run.LastError(), "velmora-join: 5 merges: 2 done, 3 failed, 0 skipped");
  EXPECT_EQ(FolderNames(dir.file("out")), (Names{"ALL_a.avi", "ALL_d.mkv"}));
  // The .state file beside the manifest is what the next run reads to skip finished merges, and
  // the .lock.d folder must be gone once a run ends.
  EXPECT_TRUE(fs::exists(manifest + ".state"));
  EXPECT_FALSE(fs::exists(manifest + ".lock.d"));

  // Again: what passed is skipped, the rest fails again.
  BatchProcess again({"--batch", manifest});
  // The three faulty entries still fail, so the status stays 1 even though nothing is merged.
  EXPECT_EQ(again.Wait(), 1) << again.Err();
  reports = ReportsOf(again);
  EXPECT_EQ(WithOutcome(reports, "skipped"), (std::set<int>{1, 4})) << again.Out();
  EXPECT_EQ(reports[1].output, dir.file("out/ALL_a.avi"));
  // A skipped merge still reports status 0 and the output that the earlier run made.
  EXPECT_EQ(reports[1].status, 0);
  EXPECT_EQ(again.LastError(),
            "velmora-join: 5 merges: 0 done, 3 failed, 2 skipped (2 done in an earlier run)");
  EXPECT_EQ(FolderNames(dir.file("out")), (Names{"ALL_a.avi", "ALL_d.mkv"}));

  // A changed output, or an edited entry, is merged again; what is there is kept.
  { std::ofstream(dir.file("out/ALL_a.avi"), std::ios::app) << "x"; }
  std::string text;
  {
    std::ifstream in(manifest);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // 15 is the length of "preset": "MKV" (8 + 1 + 1 + 5). The added no-chapters key changes entry
  // 4, so its recorded state no longer matches.
  text.replace(text.find("\"preset\": \"MKV\""), 15, "\"preset\": \"MKV\", \"no-chapters\": true");
  Manifest(text);
  BatchProcess edited({"--batch", manifest});
  EXPECT_EQ(edited.Wait(), 1) << edited.Err();
  // Merge 1 is redone because its output changed on disk, and merge 4 because its entry changed.
  // New outputs take a (New_1) name beside the old files.
  EXPECT_EQ(WithOutcome(ReportsOf(edited), "done"), (std::set<int>{1, 4})) << edited.Out();
  EXPECT_EQ(FolderNames(dir.file("out")),
            (Names{"ALL_a(New_1).avi", "ALL_a.avi", "ALL_d(New_1).mkv", "ALL_d.mkv"}));
}

// The processes whose parent is this one.
std::vector<pid_t> OwnChildren() {
  // Reads the PPid line of every /proc/<pid>/status. Entries that are not processes have no status
  // file, so their stream fails and they add nothing.
  std::vector<pid_t> children;
  const std::string self = std::to_string(getpid());
  std::error_code error;
  for (const auto &entry : fs::directory_iterator("/proc", error)) {
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("PPid:", 0) == 0) {
        // The value after "PPid:" is compared as text with this process's pid, once the spaces or
        // tabs after the colon are skipped.
        if (line.substr(line.find_first_not_of(" \t", 5)) == self)
          children.push_back(std::stoi(entry.path().filename().string()));
        // Only the first PPid line counts, and the rest of the file is not read.
        break;
      }
  }
  return children;
}

TEST_F(BatchTool, ARunKilledHalfwayLosesNoFinishedMergeAndTheNextDoesEachOfTheRestOnce) {
  // 50 merges over 5 folders put 10 outputs in each folder.
  constexpr int kMerges = 50, kFolders = 5;
  const std::string manifest = ManyMerges(kMerges, kFolders);
  // The merges the killed batch leaves become this process's children, and
  // stay unreaped until the second run is over: a merge that has died but
  // whose end nobody collected must not keep what it left.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::set<int> first;
  {
    BatchProcess run({"--batch", manifest, "--parallel", "2"});
    // Reads output until at least 25 report lines have come, so about half the merges have ended
    // when the kill lands.
    ASSERT_TRUE(run.ReadUntil([&] { return run.Reports().size() >= kMerges / 2; })) << run.Err();
    // A negative pid sends SIGKILL to the whole process group, the batch and every merge in that
    // group.
    kill(-run.Pid(), SIGKILL);
    // The helper reports a death by signal as the negated signal number.
    EXPECT_EQ(run.Wait(), -SIGKILL);
    first = WithOutcome(ReportsOf(run), "done");
  }
  // Merges that outlived the batch have been reparented here because of the subreaper flag set
  // above.
  const std::vector<pid_t> orphans = OwnChildren();
  for (const pid_t orphan : orphans) {
    siginfo_t info{};
    // WNOWAIT blocks until the orphan has exited but leaves it unreaped, so the second run starts
    // only after every orphan is dead and its pid stays taken.
    waitid(P_PID, static_cast<id_t>(orphan), &info, WEXITED | WNOWAIT);
  }
  // The lower bound is 25 - 2 = 23 merges done.
  EXPECT_GE(first.size(), static_cast<std::size_t>(kMerges / 2) - 2);

  BatchProcess again({"--batch", manifest, "--parallel", "2"});
  EXPECT_EQ(again.Wait(), 0) << again.Err();
  // Reaps the orphans once the second run is over.
  for (const pid_t orphan : orphans) waitpid(orphan, nullptr, 0);
  const std::map<int, Report> reports = ReportsOf(again);
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(kMerges)) << again.Out();
  const std::set<int> second = WithOutcome(reports, "done");
  const std::set<int> skipped = WithOutcome(reports, "skipped");
  // Every merge ends done or skipped, so none failed.
  EXPECT_EQ(second.size() + skipped.size(), static_cast<std::size_t>(kMerges));
  // What the first run reported done is not done again.
  EXPECT_TRUE(std::includes(skipped.begin(), skipped.end(), first.begin(), first.end()));
  // Every skipped merge is one done in the earlier run, so the skipped count shows up twice in the
  // line.
  EXPECT_EQ(again.LastError(), "velmora-join: 50 merges: " + std::to_string(second.size()) +
                                   " done, 0 failed, " + std::to_string(skipped.size()) +
                                   " skipped (" + std::to_string(skipped.size()) +
                                   " done in an earlier run)");
  // Each merge made its output once, and nothing else is left.
  EXPECT_EQ(OutputFolders(kFolders), ManyOutputs(kMerges, kFolders));
  EXPECT_FALSE(fs::exists(manifest + ".lock.d"));
}

// The state as a run leaves it that died after the outputs got their names
// and before it wrote that down: each merge started, with no file under its
// output's names before it.
void ForgetTheEnds(const std::string &manifest) {
  // Reads the whole state file and rewrites it in place.
  std::string state;
  {
    std::ifstream in(manifest + ".state");
    state.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string done = "\"stage\": \"done\"";
  ASSERT_NE(state.find(done), std::string::npos) << state;
  // Each replacement takes out the text it found, so the loop ends after it has turned every
  // finished merge into a started one. It relies on the exact spacing "\"stage\": \"done\"".
  for (std::size_t at; (at = state.find(done)) != std::string::npos;)
    state.replace(at, done.size(), "\"stage\": \"started\", \"before\": []");
  std::ofstream(manifest + ".state") << state;
}

TEST_F(BatchTool, AnOutputNamedJustBeforeItsRunDiedIsKeptWhenNothingElseCouldHaveMadeIt) {
  struct Case {
    const char *what;
    Names second;                     // the sources of a second merge into the same folder
    // Removing a file here stands for an output that was gone before the run died.
    std::vector<std::string> remove;  // outputs gone before the run died
    std::vector<std::string> add;     // files under the outputs' names since
    std::set<int> mergedAgain;
    Names after;
  };
  // Case 1: ALL_s1.avi is the only file under merge 1's names, so it is kept. Case 2: a copy at
  // ALL_s1(New_1).avi makes two candidates, so merge 1 is redone into (New_2). Case 3: both merges
  // write ALL_s1 names, so the single file left could be either merge's, and both are redone.
  const Case cases[] = {
      {"the one new file is the merge's", {"s2.mpg"}, {}, {}, {}, {"ALL_s1.avi", "ALL_s2.avi"}},
      {"two new files: no telling which",
       {"s2.mpg"},
       {},
       {"ALL_s1(New_1).avi"},
       {1},
       {"ALL_s1(New_1).avi", "ALL_s1(New_2).avi", "ALL_s1.avi", "ALL_s2.avi"}},
      {"another merge under the same names may have made it",
       {"sub/s1.mpg"},
       {"ALL_s1(New_1).avi"},
       {},
       {1, 2},
       {"ALL_s1(New_1).avi", "ALL_s1(New_2).avi", "ALL_s1.avi"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the last case left. m.json.state goes with the default manifest name, and the
    // sources stay because Source skips files that already exist.
    fs::remove_all(dir.file("out"));
    fs::remove(dir.file("m.json.state"));
    Source("s1.mpg"), Source("s2.mpg"), Source("sub/s1.mpg");
    const std::string manifest =
        Manifest("[{\"sources\": [\"s1.mpg\"], \"output-folder\": \"out\"},\n {\"sources\": [\"" +
                 c.second[0] + "\"], \"output-folder\": \"out\"}]");
    BatchProcess run({"--batch", manifest});
    ASSERT_EQ(run.Wait(), 0) << run.Err();
    ForgetTheEnds(manifest);
    for (const std::string &name : c.remove) fs::remove(dir.file("out/" + name));
    // The copy puts a real media file under an output's name, as another program might have.
    for (const std::string &name : c.add)
      fs::copy_file(dir.file("out/ALL_s1.avi"), dir.file("out/" + name));

    BatchProcess again({"--batch", manifest});
    EXPECT_EQ(again.Wait(), 0) << again.Err();
    EXPECT_EQ(WithOutcome(ReportsOf(again), "done"), c.mergedAgain) << again.Err();
    EXPECT_EQ(FolderNames(dir.file("out")), c.after);
    // Recorded now: a third run finds both done.
    BatchProcess third({"--batch", manifest});
    EXPECT_EQ(third.Wait(), 0) << third.Err();
    EXPECT_EQ(WithOutcome(ReportsOf(third), "skipped"), (std::set<int>{1, 2})) << third.Err();
  }
}

TEST_F(BatchTool, TwoRunsOfOneManifestAtOnceNeverMergeTheSameEntryTwice) {
  constexpr int kMerges = 8, kFolders = 2;
  const std::string manifest = ManyMerges(kMerges, kFolders);
  // Both runs start before either is waited for, so they work on the same manifest and state at
  // once.
  BatchProcess one({"--batch", manifest});
  BatchProcess two({"--batch", manifest, "--parallel", "2"});
  const int statusOne = one.Wait(), statusTwo = two.Wait();
  const std::map<int, Report> reportsOne = ReportsOf(one), reportsTwo = ReportsOf(two);
  const std::set<int> doneOne = WithOutcome(reportsOne, "done");
  const std::set<int> doneTwo = WithOutcome(reportsTwo, "done");
  std::set<int> both;
  std::set_intersection(doneOne.begin(), doneOne.end(), doneTwo.begin(), doneTwo.end(),
                        std::inserter(both, both.end()));
  EXPECT_TRUE(both.empty()) << one.Err() << two.Err();
  // With no overlap, a total of 8 means each merge was done by exactly one run.
  EXPECT_EQ(doneOne.size() + doneTwo.size(), static_cast<std::size_t>(kMerges));
  // A run that left a merge to the other says so, and its status says that
  // it does not know that merge's end.
  for (const auto &[status, run, reports] :
       {std::tie(statusOne, one, reportsOne), std::tie(statusTwo, two, reportsTwo)}) {
    EXPECT_EQ(reports.size(), static_cast<std::size_t>(kMerges)) << run.Out();
    const bool leftToOther = std::any_of(reports.begin(), reports.end(), [](const auto &r) {
      return r.second.message == "running in another run";
    });
    // Status 1 when some merge was left running in the other run, otherwise 0.
    EXPECT_EQ(status, leftToOther ? 1 : 0) << run.Err();
  }
  EXPECT_EQ(OutputFolders(kFolders), ManyOutputs(kMerges, kFolders));
}

TEST_F(BatchTool, ShardsCoverEveryMergeOnceAndAWholeRunFindsThemDone) {
  constexpr int kMerges = 7, kShards = 3;
  const std::string manifest = ManyMerges(kMerges, 1);
  std::vector<std::unique_ptr<BatchProcess>> shards;
  for (int k = 1; k <= kShards; ++k)
    shards.push_back(std::make_unique<BatchProcess>(
        std::vector<std::string>{"--batch", manifest, "--shard", std::to_string(k) + "/3"}));
  std::multiset<int> done;
  for (int k = 1; k <= kShards; ++k) {
    BatchProcess &shard = *shards[k - 1];
    EXPECT_EQ(shard.Wait(), 0) << shard.Err();
    std::set<int> mine;
    // Shard k takes merges k, k+3, k+6: shard 1 takes 1, 4 and 7, shard 2 takes 2 and 5, and shard
    // 3 takes 3 and 6.
    for (int merge = k; merge <= kMerges; merge += kShards) mine.insert(merge);
    const std::map<int, Report> reports = ReportsOf(shard);
    EXPECT_EQ(WithOutcome(reports, "done"), mine) << shard.Out();
    // A shard reports only its own merges, not the others as skipped.
    EXPECT_EQ(reports.size(), mine.size());
    for (const int merge : mine) done.insert(merge);
    // Each shard keeps a state file of its own, named with K and N.
    EXPECT_TRUE(fs::exists(manifest + ".shard-" + std::to_string(k) + "-of-3.state"));
    // Merges are still numbered against the whole manifest, as "/7".
    EXPECT_NE(shard.Err().find("[merge " + std::to_string(k) + "/7] "), std::string::npos);
  }
  EXPECT_EQ(done.size(), static_cast<std::size_t>(kMerges));
  // Seven entries that are also seven distinct numbers mean the three shares do not overlap and
  // together cover 1 to 7.
  EXPECT_EQ(std::set<int>(done.begin(), done.end()).size(), static_cast<std::size_t>(kMerges));
  EXPECT_EQ(OutputFolders(1), ManyOutputs(kMerges, 1));

  BatchProcess whole({"--batch", manifest});
  EXPECT_EQ(whole.Wait(), 0) << whole.Err();
  // The unsharded run finds all seven recorded as done, although it never ran any of them and only
  // the shard state files hold them.
  EXPECT_EQ(whole.LastError(),
            "velmora-join: 7 merges: 0 done, 0 failed, 7 skipped (7 done in an earlier run)");
}

TEST_F(BatchTool, CtrlCStopsEveryRunningMergeAndLeavesNoUnfinishedFile) {
  for (const char *name : {"long1.mpg", "long2.mpg", "long3.mpg"})
    fs::copy_file(test::LongMergeSource(), dir.file(name));
  const std::string manifest = Manifest(R"([
  {"sources": ["long1.mpg"], "size": "1920*1080", "output-folder": "out"},
  {"sources": ["long2.mpg"], "size": "1920*1080", "output-folder": "out"},
  {"sources": ["long3.mpg"], "size": "1920*1080", "output-folder": "out"}
])");
  // With two slots, merges 1 and 2 start and merge 3 waits.
  BatchProcess run({"--batch", manifest, "--parallel", "2"});
  // Waits until both running merges have started converting before sending the signal.
  ASSERT_TRUE(run.ReadUntil([&] {
    return run.Err().find("[merge 1/3] [1/1] long1.mpg: converting") != std::string::npos &&
           run.Err().find("[merge 2/3] [1/1] long2.mpg: converting") != std::string::npos;
  })) << run.Err();
  // To the batch alone: it hands the stop to each merge.
  kill(run.Pid(), SIGINT);
  // 130 is 128 plus SIGINT's number 2, the usual status for an interrupt.
  EXPECT_EQ(run.Wait(), 130) << run.Err();
  std::map<int, Report> reports = ReportsOf(run);
  EXPECT_EQ(WithOutcome(reports, "stopped"), (std::set<int>{1, 2})) << run.Out();
  EXPECT_EQ(reports[1].status, 130);
  EXPECT_EQ(run.LastError(),
            "velmora-join: 3 merges: 0 done, 0 failed, 0 skipped, 2 stopped, 1 not started");
  // FolderNames gives an empty list for a missing folder, so the check holds whether out was never
  // made or left empty.
  EXPECT_EQ(FolderNames(dir.file("out")), Names{});
}

TEST_F(BatchTool, RefusesABadManifestOrCommandLineBeforeMergingAnything) {
  Source("a.mpg");
  const std::string good = Manifest(R"([{"sources": ["a.mpg"], "output-folder": "out"}])");
  const std::string broken = Manifest(
      "[\n  {\"sources\": [\"a.mpg\"], \"output-folder\": \"out\"}\n  {}\n]", "broken.json");
  const std::string object = Manifest(R"({"sources": ["a.mpg"]})", "object.json");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case names only part of a message, since some messages go on past what is checked.
  const Case cases[] = {
      {{"--batch", broken}, "velmora-join: " + broken + ":3:3: expected ',' or ']', not '{'"},
      {{"--batch", object},
       "velmora-join: " + object + ":1:1: a manifest is an array of merges, not an object"},
      {{"--batch", dir.file("none.json")},
       "velmora-join: cannot read the manifest " + dir.file("none.json")},
      {{"--batch"}, "velmora-join: option '--batch' needs a value"},
      {{"--batch", good, "--shard", "0/2"}, "--shard takes K/N, a shard K from 1 to N, not '0/2'"},
      {{"--batch", good, "--shard", "3/2"}, "not '3/2'"},
      {{"--batch", good, "--shard=2"}, "not '2'"},
      {{"--batch", good, "--parallel", "0"}, "--parallel takes a whole number from 1, not '0'"},
      {{"--batch", good, "-p", "4"},
       "--batch takes each merge's choices from the manifest, not 'preset' on the command line"},
      {{"--batch", good, dir.file("a.mpg")}, "--batch and --make-batch take no files"},
      {{"--batch", good, "--make-batch", dir.file("")}, "go on command lines of their own"},
      {{"--batch", good, "--group-by", "time"}, "--group-by goes with --make-batch"},
      {{"--make-batch", dir.file(""), "--shard", "1/2"}, "--parallel and --shard go with --batch"},
      {{"--make-batch", dir.file(""), "--group-by", "size"},
       "--group-by takes name, time or time=MINUTES, not 'size'"},
      {{"--make-batch", dir.file(""), "--group-by", "time=0"},
       "--group-by time=MINUTES takes a whole number from 1, not '0'"},
      {{"--make-batch", dir.file(""), "--fit", "crop"}, "--fit takes pad or stretch, not 'crop'"},
      {{"--make-batch", dir.file(""), "--bogus"}, "unknown option '--bogus'"},
      {{"--make-batch", dir.file("nowhere")}, "no such folder: " + dir.file("nowhere")},
  };
  for (const Case &c : cases) {
    const test::ToolRun run = test::RunJoin(c.args);
    // Every refusal exits with status 2 before any merge starts.
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  // No case made the output folder, not even the valid manifest that was refused for its command
  // line.
  EXPECT_FALSE(fs::exists(dir.file("out")));
}

}  // namespace
}  // namespace velmora
