// Frame size and aspect that agree: a size of the 16:9 or 4:3 shape selects
// the aspect entry of that shape; and the output type's own settings back.
#include <cmath>
#include <cstdlib>

#include "app/MainForm.h"

namespace velmora {

namespace {

// How far a size's shape may be from 16:9 or 4:3 and still count as it.
constexpr double kShapeTolerance = 0.02;

struct TShapeEntry {
  double Ratio;
  const char *Entry;
};
constexpr TShapeEntry kShapes[] = {{16.0 / 9.0, "宽屏视频16:9模式"}, {4.0 / 3.0, "普通视频4:3模式"}};

// The aspect entry for a "W*H" text; null for other shapes and other texts.
const char *AspectEntryOf(const std::string &frameSize) {
  const std::size_t star = frameSize.find('*');
  if (star == std::string::npos) return nullptr;
  const double width = std::atof(frameSize.substr(0, star).c_str());
  const double height = std::atof(frameSize.substr(star + 1).c_str());
  if (width <= 0 || height <= 0) return nullptr;
  for (const TShapeEntry &shape : kShapes)
    if (std::fabs(width / height / shape.Ratio - 1) <= kShapeTolerance) return shape.Entry;
  return nullptr;
}

}  // namespace

void TForm1::suiComboBox10Change() {
  TChange change(*this);
  const char *entry = AspectEntryOf(suiComboBox10.Text);
  if (!entry) return;
  for (int i = 0; i < static_cast<int>(suiComboBox9.Items.size()); ++i)
    if (suiComboBox9.Items[i] == entry) suiComboBox9.Select(i);
}

void TForm1::lnkRestoreDefaultsClick() {
  TChange change(*this);
  if (!suiComboBox5.Enabled) return;
  Button30Click();
  suiComboBox5Change();
  // As after a clear: the next type picked starts from no settings.
  shownTypeSettings_ = Settings;
}

}  // namespace velmora
