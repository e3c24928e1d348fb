// The window's view of both encodes of a merge: its controls as a merge
// plan, and the hidden routines that write the intermediate and the final
// settings into the window's fields. What a merge encodes is worked out by
// the merge's own pure settings functions from the plan.
#include "app/MainForm.h"
#include "merge/EncodeSettings.h"

namespace velmora {

TQualityChoice TForm1::QualityChoice() const {
  return {suiComboBox6.Text, suiComboBox7.Text, suiComboBox8.Text, suiComboBox9.Text,
          suiComboBox10.Text};
}

TMergePlan TForm1::MergePlan() const {
  TMergePlan plan;
  for (const TJobSlot &slot : JobSlot)
    if (slot.SlotState == kSlotFull) {
      TMergeSource source;
      source.Input = slot.Input;
      source.Intermediate = slot.Intermediate;
      source.Media = slot.Media;
      plan.Sources.push_back(source);
    }
  plan.OutputFolder = OutputFolder;
  plan.LibraryFolder = files_.LibraryFolder();
  plan.Preset = suiComboBox5.ItemIndex;
  plan.Quality = QualityChoice();
  plan.Settings = Settings;
  plan.KeepAspect = chkKeepAspect.Checked;
  plan.Road = chkOnePass.Checked ? TMergeRoad::OnePass : TMergeRoad::Intermediates;
  plan.Chapters = WriteSourceChapters;
  plan.FileExists =
      suiComboBox4.ItemIndex == 0 ? TFileExistsRule::NewName : TFileExistsRule::Overwrite;
  plan.Concurrency = chkThreadMode.Checked ? suiComboBox3.ItemIndex + 1 : 0;
  const int priority = suiComboBox2.ItemIndex;
  plan.Priority = priority >= tpIdle && priority <= tpNormal
                      ? static_cast<TConvertPriority>(priority)
                      : tpNormal;
  plan.LogLevel = ChosenLogLevel();
  // A one-pass merge is all in the final encode: its codecs use the processors.
  plan.CodecThreads = FinalCodecThreads != 0 || !chkOnePass.Checked ? FinalCodecThreads
                                                                   : TCustomFFmpeg::kLibraryThreads;
  const int after = suiComboBox1.ItemIndex;
  plan.After = after >= 0 && after <= 2 ? static_cast<TAfterAction>(after) : TAfterAction::Nothing;
  return plan;
}

void TForm1::Button28Click() {
  TChange change(*this);
  const TMergePlan plan = MergePlan();
  const TOutputSettings &s = Settings;
  SavedFinalSettings = {s.AudioChannels, s.AudioSampleRate, s.AudioBitRate,
                        s.VideoCodec,    s.AudioCodec,      s.AudioVolume,
                        s.VideoTag,      s.TargetType,      s.VideoFilters};
  Settings = IntermediateSettings(plan);
  finalSettingsApplied_ = false;
}

void TForm1::RestoreSavedFinalSettings() {
  const TSavedFinalSettings &saved = SavedFinalSettings;
  TOutputSettings &s = Settings;
  s.AudioChannels = saved.AudioChannels;
  s.AudioSampleRate = saved.AudioSampleRate;
  s.AudioBitRate = saved.AudioBitRate;
  s.VideoCodec = saved.VideoCodec;
  s.AudioCodec = saved.AudioCodec;
  s.AudioVolume = saved.AudioVolume;
  s.VideoTag = saved.VideoTag;
  s.TargetType = saved.TargetType;
  s.VideoFilters = saved.VideoFilters;
}

void TForm1::Button29Click() {
  TChange change(*this);
  RestoreSavedFinalSettings();
  TMergePlan plan = MergePlan();
  Settings = FinalSettingsBeforeCompletions(plan);
  finalSettingsApplied_ = true;
}

std::string TForm1::FinalExtension() const { return velmora::FinalExtension(suiComboBox5.ItemIndex); }

void TForm1::ApplyFinalCompletions() {
  TChange change(*this);
  CompleteFinalSettings(suiComboBox5.ItemIndex, Settings);
}

TOutputOptions TForm1::FinalOutputOptions() const { return FinalRecordOf(Settings); }

}  // namespace velmora
