// The window's view of both encodes of a merge: its controls as a merge
// plan, and the hidden routines that tell the intermediate and the final
// settings. What a merge encodes is worked out by the merge's own pure
// settings functions from the plan; the window's fields never change for it.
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
      source.Id = slot.Id;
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
  plan.FileExists =
      suiComboBox4.ItemIndex == 0 ? TFileExistsRule::NewName : TFileExistsRule::Overwrite;
  plan.Concurrency = chkThreadMode.Checked ? suiComboBox3.ItemIndex + 1 : 0;
  const int priority = suiComboBox2.ItemIndex;
  plan.Priority = priority >= tpIdle && priority <= tpNormal
                      ? static_cast<TConvertPriority>(priority)
                      : tpNormal;
  plan.LogLevel = ChosenLogLevel();
  // A one-pass merge is all in the final encode: its codecs use the processors.
  plan.CodecThreads = chkOnePass.Checked ? TCustomFFmpeg::kLibraryThreads : 0;
  const int after = suiComboBox1.ItemIndex;
  plan.After = after >= 0 && after <= 2 ? static_cast<TAfterAction>(after) : TAfterAction::Nothing;
  return plan;
}

TOutputSettings TForm1::Button28Click() const { return IntermediateSettings(MergePlan()); }

TOutputSettings TForm1::Button29Click() const { return FinalSettings(MergePlan()); }

std::string TForm1::FinalExtension() const { return velmora::FinalExtension(suiComboBox5.ItemIndex); }

TOutputOptions TForm1::FinalOutputOptions() const { return FinalRecord(MergePlan()); }

}  // namespace velmora
