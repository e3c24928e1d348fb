#pragma once
// How a merge ended, as plain values: the outcome, what failed and why, the
// output and its check. The window and the command line put it into words.
#include <string>
#include <vector>

#include "media/MergedFileCheck.h"
#include "merge/FileNames.h"
#include "merge/MergePlan.h"

namespace velmora {

enum class TMergeOutcome {
  None,     // no merge has ended yet
  Done,     // the output exists and passed its check
  // The output exists and passed its check against what could be read, but
  // a source was read short: its part holds only that (see ReadShort).
  DoneWithWarnings,
  Failed,   // the merge could not start or join, the final encode failed, or the check failed
  Stopped,  // the user stopped it
};

enum class TMergeFailure {
  None,
  NotAFile,              // FailedPath, a source, is no regular file any more (FailedKind)
  CannotOpenSource,      // FailedPath could not be opened when the merge started (LibraryError)
  CannotSetUpSource,     // FailedPath's conversion could not be set up (LibraryError)
  CannotOpenJoined,      // the joined intermediates at FailedPath could not be read (LibraryError)
  NoLibraries,           // the codec libraries could not be loaded (LibraryError)
  StreamsDiffer,         // the stream-copy road: Detail says which source differs and in what
  CannotWrite,           // FailedPath could not be made or named (LibraryError: the reason)
  Incomplete,            // a source, the final set-up or the final encode failed (their errors)
  Check,                 // the output failed its check (Check)
};

struct TMergeResultRecord {
  TMergeOutcome Outcome = TMergeOutcome::None;
  TMergeFailure Failure = TMergeFailure::None;
  TMergeRoad Road = TMergeRoad::Intermediates;
  std::string OutputPath;  // the final file ("" before one was named)
  std::string FailedPath;
  TFileKind FailedKind = TFileKind::Regular;
  std::string LibraryError;
  std::string Detail;
  std::vector<TMergeSource> Sources;  // as the merge opened them, with their errors
  std::string FinalSetupError;        // why the final output could not be set up
  std::string FinalError;             // why the final encode failed
  bool FinalFinished = false;
  // The merge ended through the end of its join phase (done, failed or
  // stopped there): what follows a merge runs only then.
  bool EndedAfterJoin = false;
  bool Checked = false;  // the output's check was made
  TMergeCheckReport Check;
  // A stop was asked for when the output was already written whole: the
  // checked output was kept.
  bool StopCameLate = false;
  // The smart road went through one pass instead, and why ("": it did not).
  std::string Fallback;
};

}  // namespace velmora
