// Applying an output preset: the settings it writes and the lists it puts
// into the five quality boxes.
#include "app/MainForm.h"
#include "merge/PresetChoice.h"
#include "merge/PresetTable.h"

namespace velmora {

void TForm1::FillQualityBoxes(int presetIndex) {
  const TPresetBoxes boxes = PresetBoxes(presetIndex, Settings.TvNorm);
  const std::pair<TComboBoxState *, const TBoxFill *> fills[] = {
      {&suiComboBox6, &boxes.VideoQuality}, {&suiComboBox10, &boxes.FrameSize},
      {&suiComboBox8, &boxes.FrameRate},    {&suiComboBox7, &boxes.AudioQuality},
      {&suiComboBox9, &boxes.Aspect}};
  for (const auto &[box, fill] : fills) box->Fill(*fill->Items, fill->Default);
}

void TForm1::suiComboBox5Change() {
  TChange change(*this);
  for (TComboBoxState *box :
       {&suiComboBox6, &suiComboBox7, &suiComboBox8, &suiComboBox9, &suiComboBox10})
    box->Clear();
  // Settings a fresh start or a clear gave the shown type are nobody's
  // choice: the type picked now starts from none, as right after a clear.
  if (SettingsAreTheShownTypesOwn()) {
    const std::string volume = Settings.AudioVolume;
    Button30Click();
    Settings.AudioVolume = volume;
  }
  shownTypeSettings_.reset();
  Settings.AudioOnly = false;
  const int index = suiComboBox5.ItemIndex;
  if (index < 0 || index >= kPresetCount) return;
  PresetNumber = index + 1;
  ApplyPresetSettings(index, Settings);
  FillQualityBoxes(index);
}

void TForm1::SelectItem(TComboBoxState &box, int index) {
  TChange change(*this);
  box.Select(index);
}

}  // namespace velmora
