#include "dialogs/FinalEncodePreview.h"

#include "merge/EncodeSettings.h"
#include "merge/PresetChoice.h"
#include "merge/PresetTable.h"

namespace velmora {

TFinalEncode PreviewFinalEncode(const TForm1 &mainForm, int preset,
                                const std::function<void(TOutputSettings &)> &change) {
  TMergePlan plan = mainForm.MergePlan();
  change(plan.Settings);
  if (preset >= 0 && preset < kPresetCount) {
    // As choosing the preset in the output type box: its settings, and its
    // quality boxes on their default entries.
    plan.Preset = preset;
    plan.Settings.AudioOnly = false;
    ApplyPresetSettings(preset, plan.Settings);
    plan.Quality = DefaultQualityChoice(preset, plan.Settings.TvNorm);
  }
  return {FinalRecord(plan), FinalExtension(plan.Preset)};
}

}  // namespace velmora
