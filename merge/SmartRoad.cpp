/*
 * Runs a smart merge on top of TPartsRoad. Prepare makes the smart plan and either switches to one
 * pass when the plan refuses, or sets up one converter task per source that must be encoded into a
 * QuickTime part matching the model. Run starts those tasks; TaskEnded marks each source finished
 * or keeps the first part error; RunEnded then falls back to one pass, or gives the parts the
 * model's decoder setup and joins everything by copying. Finish checks the joined file and its
 * joints, and on a failure deletes it and reruns as one pass, with fallback_ carrying the reason.
 */
#include "merge/SmartRoad.h"

#include <algorithm>
#include <filesystem>

#include "libav/FFmpegLoader.h"
#include "media/MergedFileCheck.h"
#include "merge/CopyJoin.h"
#include "merge/EncodeSettings.h"
#include "merge/JointCheck.h"
#include "merge/OnePassRecords.h"
#include "merge/OutputExpectation.h"
#include "merge/SmartPlan.h"
#include "merge/SmartRecords.h"
#include "merge/SourceTask.h"
#include "merge/VideoSetupCopy.h"
#include "merge/WorkCost.h"

namespace velmora {

namespace {

// What a failed check of the joined output found, in the road's own words.
struct TCheckWords {
  TMergeCheckFailure Failure;
  const char *Words;
};
// Failures missing from this table get the general words in CheckWords.
constexpr TCheckWords kCheckWords[] = {
    {TMergeCheckFailure::CannotOpen, "it cannot be opened"},
    {TMergeCheckFailure::NoVideo, "it has no pictures"},
    {TMergeCheckFailure::WrongVideoCodec, "its pictures are of another codec"},
    {TMergeCheckFailure::NoAudio, "it has no sound"},
    {TMergeCheckFailure::WrongAudioCodec, "its sound is of another codec"},
    {TMergeCheckFailure::NoPictureAtStart, "no picture decodes at its start"},
    {TMergeCheckFailure::NoSoundAtStart, "no sound decodes at its start"},
    {TMergeCheckFailure::NoPictureAtEnd, "no picture decodes at its end"},
    {TMergeCheckFailure::NoSoundAtEnd, "no sound decodes at its end"},
    {TMergeCheckFailure::TooShort, "it is shorter than its sources"},
    {TMergeCheckFailure::TooLong, "it is longer than its sources"},
    {TMergeCheckFailure::TracksDiffer, "its pictures and sound last differently"},
    {TMergeCheckFailure::SourceOutOfSync, "a source's sound begins away from its pictures"},
};

std::string CheckWords(TMergeCheckFailure failure) {
  for (const TCheckWords &row : kCheckWords)
    if (row.Failure == failure) return row.Words;
  return "it failed its check";
}

}  // namespace

// taskSources_ is one entry past the highest task number, so count covers the part tasks; with 3
// parts and Concurrency 8 this gives 3, and a Concurrency of zero or less gives 0.
int TSmartRoad::Threads() const {
  const TMergePlan &plan = host_.Plan();
  const int count = static_cast<int>(taskSources_.size());
  return plan.Concurrency > 0 ? std::max(1, std::min(count, plan.Concurrency)) : 0;
}

bool TSmartRoad::Prepare() {
  const TMergePlan &plan = host_.Plan();
  std::string problem;
  if (!LoadCopyJoinLibraries(problem)) return host_.Refuse(TMergeFailure::NoLibraries, "", problem);
  // The refusal names the first source beyond the limit, the one at index kMaxOnePassSources.
  if (plan.Sources.size() > static_cast<std::size_t>(kMaxOnePassSources))
    return host_.Refuse(TMergeFailure::CannotSetUpSource,
                        plan.Sources[kMaxOnePassSources].Input.FileName,
                        "a join takes at most " + std::to_string(kMaxOnePassSources) + " sources");
  if (!host_.OpenSources(false)) return false;
  TSmartPlan smart;
  // A source whose facts cannot be read is a refusal, not a fallback to one pass.
  if (!MakeSmartPlan(host_.Plan(), smart, problem))
    return host_.Refuse(TMergeFailure::CannotOpenSource, "", problem);
  facts_ = smart.Facts;
  choice_ = smart.Choice;
  setupId_ = smart.SetupId;
  fallback_ = smart.Refusal;
  // A non-empty refusal goes straight to one pass and no part is ever set up.
  if (!fallback_.empty()) return SetUpOnePass();
  return PrepareParts();
}

bool TSmartRoad::PrepareParts() {
  const TMergePlan &plan = host_.Plan();
  TFFmpegVCL &converter = host_.Converter(TConverterRole::Sources);
  // Copied sources keep an empty part name, which GiveModelSetup skips.
  partFiles_.assign(plan.Sources.size(), "");
  for (std::size_t i = 0; i < plan.Sources.size(); ++i) {
    if (choice_.Parts[i].Copied) continue;
    const TMergeSource &source = plan.Sources[i];
    const int index = static_cast<int>(i);
    TOutputOptions record =
        SmartPartRecord(plan, source, facts_[choice_.Model], choice_.SoundCopied, setupId_);
    // The part is named as the source's intermediate would be, as the
    // QuickTime file it is.
    record.FileName =
        std::filesystem::path(source.Intermediate.FileName).replace_extension(".mov").string();
    // The record is stored before claiming and again afterwards with the claimed path, which also
    // becomes its own file name.
    host_.SetIntermediate(index, record, "");
    std::string why;
    const std::string out = host_.ClaimIntermediate(index, why);
    if (out.empty()) return host_.Refuse(TMergeFailure::CannotWrite, plan.OutputFolder, why);
    record.FileName = out;
    host_.SetIntermediate(index, record, out);
    partFiles_[i] = out;
    TInputOptions input = source.Input;
    const int task = converter.CreateTask(source.Input.FileName, &input);
    if (task < 0)
      return host_.Refuse(TMergeFailure::CannotOpenSource, source.Input.FileName,
                          converter.LastError());
    if (!SetUpSourceOutput(host_, converter, task, source, record, out)) return false;
    // Task numbers come from the converter and need not be dense; gaps hold -1 and are ignored by
    // TaskProgress, TaskEnded and EndAfterParts.
    if (static_cast<int>(taskSources_.size()) <= task) taskSources_.resize(task + 1, -1);
    taskSources_[task] = index;
  }
  firstPartStep_ = choice_.Encoded();
  // Few parts encode at once: each gets its share of the processors.
  partThreads_ = std::max(1, OnlineProcessors() / std::max(1, Threads()));
  // With 8 processors and 3 parts running at once each part gets 2 codec threads; a Threads() of 0
  // leaves all 8 to each.
  converter.SetCodecThreads(partThreads_);
  return true;
}

std::vector<TRoadStep> TSmartRoad::Steps() const {
  if (onePass_) return TPartsRoad::Steps();
  const TMergePlan &plan = host_.Plan();
  std::vector<TRoadStep> steps;
  const double encoding = BusyProcessors(std::max(Threads(), 1), partThreads_);
  for (std::size_t i = 0; i < plan.Sources.size(); ++i)
    if (!choice_.Parts[i].Copied)
      steps.push_back({TMergeStepKind::ConvertSource, static_cast<int>(i),
                       plan.Sources[i].Media.DurationUs / 1e6,
                       EncodeCost(plan.Sources[i].Intermediate), encoding});
  // Every source also gets a copy step, an encoded one too, since its part is copied into the
  // join.
  for (std::size_t i = 0; i < plan.Sources.size(); ++i)
    steps.push_back({TMergeStepKind::CopySource, static_cast<int>(i),
                     plan.Sources[i].Media.DurationUs / 1e6, kCopyCost, 1});
  return steps;
}

void TSmartRoad::Run() {
  // With every source copied there are no tasks, so the smart join is set up here; in one pass
  // SetUpOnePassJoin has already set up the join.
  if (onePass_ || taskSources_.empty()) {
    if (!onePass_ && !SetUpSmartJoin()) return;
    TPartsRoad::Run();
    return;
  }
  host_.SetPhase(TMergePhase::Converting);
  host_.Working(TMergeStepKind::ConvertSource, true);
  host_.StartTasks(TConverterRole::Sources, Threads());
}

void TSmartRoad::TaskProgress(TConverterRole role, int task, int currentMs, int totalMs) {
  if (role == TConverterRole::Output) {
    TPartsRoad::TaskProgress(role, task, currentMs, totalMs);
    return;
  }
  if (task < 0 || task >= static_cast<int>(taskSources_.size()) || taskSources_[task] < 0) return;
  TellSourceProgress(host_, taskSources_[task], task, currentMs, totalMs);
}

void TSmartRoad::TaskEnded(TConverterRole role, int task, const TTaskEnd &end) {
  if (role == TConverterRole::Output) {
    TPartsRoad::TaskEnded(role, task, end);
    return;
  }
  if (task < 0 || task >= static_cast<int>(taskSources_.size()) || taskSources_[task] < 0) return;
  // Ends that are neither finished nor an exception are not counted.
  if (!end.Finished && !end.Exception) return;
  const int source = taskSources_[task];
  // The step is counted before the failure check, so a failed part still completes its step.
  host_.StepDone(task, 1);
  // A part that could not be made is not yet the source's failure: one pass
  // tries the source again, and fails it there if it is the source's fault.
  if (end.Exception || !end.Finished) {
    // Only the first part error is kept as the reason for the fallback.
    if (partError_.empty())
      partError_ = "source " + std::to_string(source + 1) + " could not be encoded to match: " +
                   end.Message;
    return;
  }
  if (!end.ReadUs.empty()) host_.SetSourceRead(source, end.ReadUs.front());
  TSourceStatus status = host_.Source(source);
  status.State = TSourceState::Finished;
  status.Percent = 100;
  host_.SetSource(status);
}

void TSmartRoad::RunEnded(TConverterRole role) {
  if (role == TConverterRole::Output) {
    TPartsRoad::RunEnded(role);
    return;
  }
  host_.Working(TMergeStepKind::ConvertSource, false);
  // On a stop, sources still converting or paused are marked Stopped and the road ends without
  // joining.
  if (host_.StopAsked()) {
    EndAfterParts();
    return;
  }
  host_.Gate(TMergeGate::SourcesEnded);
  if (!partError_.empty()) {
    // The part error becomes the fallback reason and one pass encodes every source again.
    fallback_ = partError_;
    if (!SetUpOnePass()) return;
    TPartsRoad::Run();
    return;
  }
  if (!GiveModelSetup() || !SetUpSmartJoin()) return;
  TPartsRoad::Run();
}

void TSmartRoad::EndAfterParts() {
  for (const int source : taskSources_) {
    if (source < 0) continue;
    TSourceStatus status = host_.Source(source);
    if (status.State != TSourceState::Converting && status.State != TSourceState::Paused) continue;
    status.State = TSourceState::Stopped;
    host_.SetSource(status);
  }
  TRoadEnd end;
  host_.End(end);
}

bool TSmartRoad::GiveModelSetup() {
  // Without a model setup the parts are joined as they were written.
  const std::string &setup = facts_[choice_.Model].Video.Setup;
  if (setup.empty()) return true;
  for (std::size_t i = 0; i < partFiles_.size(); ++i) {
    if (partFiles_[i].empty()) continue;
    std::string why;
    // Each part is rewritten into a newly claimed intermediate with the model's setup; the old
    // part file is then removed, with any removal error ignored.
    const std::string copy = host_.ClaimIntermediate(static_cast<int>(i), why);
    if (copy.empty())
      return host_.Refuse(TMergeFailure::CannotWrite, host_.Plan().OutputFolder, why);
    if (!CopyWithVideoSetup(partFiles_[i], copy, setup, why))
      return host_.Refuse(TMergeFailure::CannotWrite, copy, why);
    std::error_code ignored;
    std::filesystem::remove(partFiles_[i], ignored);
    partFiles_[i] = copy;
  }
  return true;
}

bool TSmartRoad::SetUpSmartJoin() {
  const TMergePlan &plan = host_.Plan();
  const TOutputOptions record = SmartJoinRecord(plan, facts_, choice_);
  // Sound encoded once costs as much as the final encode's sound.
  const double cost = choice_.SoundCopied ? kCopyCost : kCopyCost + 0.05;
  return SetUpJoin(SmartJoinInputs(plan, choice_, partFiles_), record,
                   {TMergeStepKind::CopySource, cost, 1, true});
}

bool TSmartRoad::SetUpOnePass() {
  onePass_ = true;
  // One pass has no part steps ahead of its own, so this goes back to zero.
  firstPartStep_ = 0;
  return SetUpOnePassJoin();
}

std::string TSmartRoad::Judge(const TRoadEnd &end) const {
  const TMergePlan &plan = host_.Plan();
  std::vector<TSourceMedia> media;
  std::vector<std::int64_t> parts;
  for (const TMergeSource &source : plan.Sources) {
    media.push_back(source.Media);
    // The expected output and the joint check both use each source's part length in place of its
    // media duration.
    media.back().DurationUs = PartLengthUs(source);
    parts.push_back(PartLengthUs(source));
  }
  const TMergeCheckReport check =
      CheckMergedFile(end.Output, ExpectedOutput(end.Record, end.Output, media));
  if (!check.Passed()) return "its output failed the check: " + CheckWords(check.failure);
  const TJointReport joints = CheckJoints(end.Output, parts);
  if (!joints.Passed)
    return "the joint after source " + std::to_string(joints.FailedJoint + 1) +
           " does not decode: " + joints.Problem;
  return {};
}

void TSmartRoad::Finish(TRoadEnd end) {
  // One-pass results, unfinished work and stops end with fallback_ as the reason, empty when the
  // smart road was never refused; only a finished smart join is judged.
  if (onePass_ || !end.WorkFinished || host_.StopAsked()) {
    end.Fallback = fallback_;
    host_.End(std::move(end));
    return;
  }
  const std::string problem = Judge(end);
  if (problem.empty()) {
    host_.End(std::move(end));
    return;
  }
  // The copied join is not good enough: its file goes, and one pass over
  // every source makes the output instead.
  fallback_ = problem;
  std::error_code ignored;
  std::filesystem::remove(end.Output, ignored);
  if (!SetUpOnePass()) return;
  TPartsRoad::Run();
}

}  // namespace velmora
