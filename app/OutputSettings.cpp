// Resetting the output settings, and locking and unlocking the controls
// that change them.
#include "app/MainForm.h"
#include "merge/PresetTable.h"

namespace velmora {

std::vector<TControl *> TForm1::OutputSettingsControls() {
  return {&ToolButton6,  &suiButton13,  &suiComboBox5, &suiComboBox1, &suiComboBox6,
          &suiComboBox7, &suiComboBox8, &suiComboBox9, &suiComboBox10, &chkKeepAspect,
          &chkOnePass};
}

void TForm1::Button30Click() {
  TChange change(*this);
  Settings = TOutputSettings{};
}

void TForm1::ApplyShownTypeSettings() {
  TChange change(*this);
  Button30Click();
  const int index = suiComboBox5.ItemIndex;
  if (index >= 0 && index < kPresetCount) ApplyPresetSettings(index, Settings);
  shownTypeSettings_ = Settings;
}

bool TForm1::SettingsAreTheShownTypesOwn() const {
  if (!shownTypeSettings_) return false;
  // Adding a file writes the unchanged volume: no choice of the user's.
  TOutputSettings now = Settings, own = *shownTypeSettings_;
  for (TOutputSettings *s : {&now, &own})
    if (s->AudioVolume == "256") s->AudioVolume.clear();
  return now == own;
}

void TForm1::Button32Click() {
  TChange change(*this);
  for (TControl *control : OutputSettingsControls()) control->Enabled = false;
}

void TForm1::Button33Click() {
  TChange change(*this);
  for (TControl *control : OutputSettingsControls()) control->Enabled = true;
}

}  // namespace velmora
