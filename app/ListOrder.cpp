// The job list's order changed by dragging a row or by sorting, always in
// the single steps of "上移" and "下移" (each row's record and task go
// with it); and clearing the list with a question when that resets choices.
#include <algorithm>

#include "app/MainForm.h"

namespace velmora {

namespace {

constexpr const char *kClearQuestion = "清空列表并恢复默认编码设置？";

}  // namespace

void TForm1::MoveRow(int from, int to) {
  TChange change(*this);
  if (!Button10.Visible || !AdvListView1.ValidRow(from) || !AdvListView1.ValidRow(to)) return;
  AdvListView1.SelectAndFocus(from);
  const int step = to > from ? 1 : -1;
  for (int k = from; k != to; k += step) MoveSelectedRow(step);
}

void TForm1::SortRows(TSourceSort sort) {
  TChange change(*this);
  if (!Button10.Visible || AdvListView1.RowCount() < 2) return;
  std::vector<std::string> paths;
  for (const TListRow &row : AdvListView1.Rows) paths.push_back(row.Columns[kColSource]);
  const std::vector<std::size_t> order = SourceOrder(paths, sort);
  const int selected = AdvListView1.Selected;
  // Which source each row holds now, as places in `paths`.
  std::vector<std::size_t> holds(paths.size());
  for (std::size_t i = 0; i < holds.size(); ++i) holds[i] = i;
  for (int place = 0; place < static_cast<int>(order.size()); ++place) {
    const int at = static_cast<int>(std::find(holds.begin(), holds.end(), order[place]) - holds.begin());
    if (at != place) {
      MoveRow(at, place);
      std::rotate(holds.begin() + place, holds.begin() + at, holds.begin() + at + 1);
    }
  }
  if (selected >= 0) {
    const auto moved = std::find(holds.begin(), holds.end(), static_cast<std::size_t>(selected));
    AdvListView1.SelectAndFocus(static_cast<int>(moved - holds.begin()));
  }
}

void TForm1::mnuSortByNameClick() { SortRows(TSourceSort::Name); }

void TForm1::mnuSortByTimeClick() { SortRows(TSourceSort::Time); }

void TForm1::ClearListClick() {
  bool ask;
  {
    TChange change(*this);
    if (!ToolButton2.Enabled) return;
    ask = SettingsDifferFromType(MergePlan());
  }
  if (ask && platform_.MessageBox(kClearQuestion, "提示", TMsgButtons::YesNo,
                                  TMsgIcon::Question) != TMsgAnswer::Yes)
    return;
  TChange change(*this);
  if (ToolButton2.Enabled) btnClearClick();
}

}  // namespace velmora
