#pragma once
// The final encode a merge would make after a change of the output
// settings, worked out on a copy of the main window's merge plan: the change
// is made to the copy's settings, the chosen output type's preset is applied
// to them with its default quality entries, and the merge's own settings
// functions give the record and extension. Nothing of the window changes.
#include <functional>

#include "app/MainForm.h"
#include "dialogs/ChosenOutput.h"

namespace velmora {

// `change` writes the wizard's choices into the settings; `preset` is the
// output type's preset (-1: the window's own choice stays).
TFinalEncode PreviewFinalEncode(const TForm1 &mainForm, int preset,
                                const std::function<void(TOutputSettings &)> &change);

}  // namespace velmora
