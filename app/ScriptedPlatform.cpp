#include "app/ScriptedPlatform.h"

namespace velmora {

namespace {

TMsgAnswer FirstButton(TMsgButtons buttons) {
  // The answer used when no answer is queued: Ok for Ok and OkCancel boxes, Yes for YesNo and
  // YesNoCancel boxes.
  return buttons == TMsgButtons::Ok || buttons == TMsgButtons::OkCancel ? TMsgAnswer::Ok
                                                                        : TMsgAnswer::Yes;
}

}  // namespace

void TScriptedPlatform::QueueAnswer(TMsgAnswer answer) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_.push_back(answer);
}

void TScriptedPlatform::QueueFiles(std::vector<std::string> paths) {
  std::lock_guard<std::mutex> guard(lock_);
  files_.push_back(std::move(paths));
}

void TScriptedPlatform::QueueFolder(std::optional<std::string> folder) {
  std::lock_guard<std::mutex> guard(lock_);
  folders_.push_back(std::move(folder));
}

void TScriptedPlatform::SetShellOpenResult(bool result) {
  std::lock_guard<std::mutex> guard(lock_);
  shellOpenResult_ = result;
}

void TScriptedPlatform::SetShutdownResult(bool result) {
  std::lock_guard<std::mutex> guard(lock_);
  shutdownResult_ = result;
}

std::vector<TPlatformCall> TScriptedPlatform::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::vector<TPlatformCall> TScriptedPlatform::Calls(const std::string &kind) const {
  std::vector<TPlatformCall> matching;
  // Calls() returns a copy taken under the lock, so filtering and moving out of that copy need no
  // lock.
  for (TPlatformCall &call : Calls())
    if (call.Kind == kind) matching.push_back(std::move(call));
  return matching;
}

void TScriptedPlatform::ClearCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.clear();
}

// Takes no lock itself, so every caller must already hold `lock_`.
void TScriptedPlatform::Record(TPlatformCall call) { calls_.push_back(std::move(call)); }

TMsgAnswer TScriptedPlatform::MessageBox(const std::string &text, const std::string &caption,
                                         TMsgButtons buttons, TMsgIcon icon) {
  std::lock_guard<std::mutex> guard(lock_);
  Record({"MessageBox", {text, caption}, buttons, icon, {}});
  if (answers_.empty()) return FirstButton(buttons);
  const TMsgAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<std::string> TScriptedPlatform::OpenFiles(const TOpenDialogRequest &dialog) {
  std::lock_guard<std::mutex> guard(lock_);
  Record({"OpenFiles", {dialog.Name}, TMsgButtons::Ok, TMsgIcon::None, dialog});
  if (files_.empty()) return {};
  std::vector<std::string> paths = std::move(files_.front());
  files_.pop_front();
  // Without MultiSelect, a queued list is cut to its first path, matching a real single-select
  // dialog.
  if (!dialog.MultiSelect && paths.size() > 1) paths.resize(1);
  return paths;
}

std::optional<std::string> TScriptedPlatform::ChooseFolder(const std::string &title) {
  std::lock_guard<std::mutex> guard(lock_);
  Record({"ChooseFolder", {title}, TMsgButtons::Ok, TMsgIcon::None, {}});
  // An empty queue behaves like a cancelled chooser.
  if (folders_.empty()) return std::nullopt;
  std::optional<std::string> folder = std::move(folders_.front());
  folders_.pop_front();
  return folder;
}

bool TScriptedPlatform::ShellOpen(const std::string &target) {
  std::lock_guard<std::mutex> guard(lock_);
  Record({"ShellOpen", {target}, TMsgButtons::Ok, TMsgIcon::None, {}});
  return shellOpenResult_;
}

void TScriptedPlatform::SetShellOpenRefusal(std::optional<TOpenRefusal> refusal) {
  std::lock_guard<std::mutex> guard(lock_);
  shellOpenRefusal_ = refusal;
}

bool TScriptedPlatform::ShellOpenWatched(const std::string &target, TOpenRefused refused) {
  // ShellOpen takes `lock_` itself, and std::mutex is not recursive, so it runs before the lock is
  // taken here. If it reports failure, `refused` is never called.
  if (!ShellOpen(target)) return false;
  std::optional<TOpenRefusal> refusal;
  {
    std::lock_guard<std::mutex> guard(lock_);
    refusal = shellOpenRefusal_;
  }
  // Without the platform's lock: the refusal is usually said in a message box.
  if (refusal && refused) refused(*refusal);
  return true;
}

bool TScriptedPlatform::Shutdown() {
  std::lock_guard<std::mutex> guard(lock_);
  Record({"Shutdown", {}, TMsgButtons::Ok, TMsgIcon::None, {}});
  return shutdownResult_;
}

void TScriptedPlatform::SetWindowActive(bool active) {
  std::lock_guard<std::mutex> guard(lock_);
  windowActive_ = active;
}

bool TScriptedPlatform::WindowIsActive() const {
  std::lock_guard<std::mutex> guard(lock_);
  return windowActive_;
}

void TScriptedPlatform::Notify(const std::string &title, const std::string &text) {
  std::lock_guard<std::mutex> guard(lock_);
  Record({"Notify", {title, text}, TMsgButtons::Ok, TMsgIcon::None, {}});
}

void TScriptedPlatform::ShowTaskProgress(int percent) {
  std::lock_guard<std::mutex> guard(lock_);
  // Only stored, not recorded as a call; TaskProgress reads back the latest value.
  taskProgress_ = percent;
}

int TScriptedPlatform::TaskProgress() const {
  std::lock_guard<std::mutex> guard(lock_);
  return taskProgress_;
}

}  // namespace velmora
