// Pictures that keep their shape: the check box that chooses it, stored in
// the settings file.
#include "app/IniFile.h"
#include "app/MainForm.h"

namespace velmora {

namespace {

constexpr const char *kPictureSection = "Picture";
constexpr const char *kKeepAspectKey = "KeepAspect";

}  // namespace

void TForm1::ReadKeepAspect() {
  TChange change(*this);
  const TIniFile settings(files_.SettingsFile);
  if (settings.Exists())
    chkKeepAspect.Checked = settings.ReadString(kPictureSection, kKeepAspectKey, "1") != "0";
}

void TForm1::chkKeepAspectClick(bool checked) {
  TChange change(*this);
  if (!chkKeepAspect.Enabled) return;
  chkKeepAspect.Checked = checked;
  TIniFile settings(files_.SettingsFile);
  if (!settings.WriteString(kPictureSection, kKeepAspectKey, checked ? "1" : "0"))
    AddLogBlock(settings.LastError());
}

}  // namespace velmora
