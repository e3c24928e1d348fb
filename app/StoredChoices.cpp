// The check boxes whose choice the settings file keeps: read when the
// window is made, stored by each click (while the box is enabled).
#include "app/IniFile.h"
#include "app/MainForm.h"

namespace velmora {

namespace {

struct TStoredChoice {
  TCheckBoxState TForm1::*Box;
  const char *Section;
  const char *Key;
  bool Default;  // without a stored choice
};

constexpr TStoredChoice kStoredChoices[] = {
    // Pictures keep their shape, black bands around.
    {&TForm1::chkKeepAspect, "Picture", "KeepAspect", true},
    // Every source decoded once into the output (off: through intermediates).
    {&TForm1::chkOnePass, "Merge", "OnePass", false},
};

}  // namespace

void TForm1::ReadStoredChoices() {
  TChange change(*this);
  const TIniFile settings(files_.SettingsFile);
  if (!settings.Exists()) return;
  // "0" is off, anything else on.
  for (const TStoredChoice &choice : kStoredChoices)
    (this->*choice.Box).Checked =
        settings.ReadString(choice.Section, choice.Key, choice.Default ? "1" : "0") != "0";
}

void TForm1::StoreChoice(TCheckBoxState &box, bool checked) {
  TChange change(*this);
  if (!box.Enabled) return;
  box.Checked = checked;
  for (const TStoredChoice &choice : kStoredChoices) {
    if (&(this->*choice.Box) != &box) continue;
    TIniFile settings(files_.SettingsFile);
    if (!settings.WriteString(choice.Section, choice.Key, checked ? "1" : "0"))
      AddLogBlock(settings.LastError());
  }
}

void TForm1::chkKeepAspectClick(bool checked) { StoreChoice(chkKeepAspect, checked); }

void TForm1::chkOnePassClick(bool checked) { StoreChoice(chkOnePass, checked); }

}  // namespace velmora
