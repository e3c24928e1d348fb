// The output folder typed into its field: used as a chosen one when it
// exists, made first when the user agrees.
#include <filesystem>

#include "app/MainForm.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

std::string Trimmed(const std::string &text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void TForm1::suiEdit1Exit(const std::string &text) {
  const std::string folder = Trimmed(text);
  {
    TChange change(*this);
    // Not while a merge runs: its intermediates are already placed.
    if (folder.empty() || folder == OutputFolder || !suiButton3.Enabled) {
      suiEdit1.Text = OutputFolder;
      return;
    }
    suiEdit1.Text = folder;
  }
  std::error_code error;
  if (!fs::is_directory(fs::u8path(folder), error)) {
    const bool make = platform_.MessageBox("输出目录不存在：" + folder + "\n是否创建该目录？", "提示",
                                           TMsgButtons::YesNo,
                                           TMsgIcon::Question) == TMsgAnswer::Yes;
    if (make) fs::create_directories(fs::u8path(folder), error);
    if (!make || !fs::is_directory(fs::u8path(folder), error)) {
      if (make)
        platform_.MessageBox("无法创建目录：" + folder, "错误", TMsgButtons::Ok, TMsgIcon::Error);
      TChange change(*this);
      suiEdit1.Text = OutputFolder;
      return;
    }
  }
  SetOutputFolder(folder);
  StoreOutputFolder(folder);
}

}  // namespace velmora
