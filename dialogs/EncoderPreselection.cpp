// The advanced options dialog opens on the video encoder the main window's
// settings already name.
#include "dialogs/AdvancedOptions.h"
#include "dialogs/OptionLists.h"

namespace velmora {

void TForm8::SelectVideoEncoderOf(const std::string &codec, const std::string &tag) {
  if (codec.empty()) return;
  int match = -1;
  for (int i = 0; i < static_cast<int>(suiComboBox1.Items.size()); ++i) {
    const TVideoEncoderWrite *write = FindVideoEncoderWrite(suiComboBox1.Items[i]);
    if (!write || !write->Codec || codec != write->Codec) continue;
    // An entry that writes the same tag wins over one that writes none.
    if (write->TagWritten && tag == write->Tag) {
      match = i;
      break;
    }
    if (!write->TagWritten && match < 0) match = i;
  }
  if (match >= 0) suiComboBox1.Select(match);
}

}  // namespace velmora
