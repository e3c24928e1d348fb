// The help menu: the help file, the online update window, the web site, a
// mail to the makers and the About window.
#include <filesystem>

#include "app/MainForm.h"
#include "app/ProgramInfo.h"

namespace velmora {

void TForm1::N3Click() {
  std::error_code error;
  // Checking first gives a missing help file its own message instead of the general failure from
  // the desktop launch.
  if (!std::filesystem::exists(files_.HelpFile, error)) {
    platform_.MessageBox("找不到帮助文件：" + files_.HelpFile, "提示", TMsgButtons::Ok,
                         TMsgIcon::Information);
    return;
  }
  OpenWithDesktop({files_.HelpFile, "无法打开：" + files_.HelpFile, "网页浏览器",
                   "帮助是一个网页文件，也可以用任何浏览器打开它。"});
}

void TForm1::N12Click() {
  // With no update window provided, the menu entry does nothing.
  if (Windows.ShowUpdate) Windows.ShowUpdate();
}

void TForm1::N9Click() {
  OpenWithDesktop({kWebSite, std::string("无法打开：") + kWebSite, "网页浏览器", ""});
}

void TForm1::N5Click() {
  OpenWithDesktop({std::string("mailto:") + kMailAddress, std::string("无法打开：mailto:") + kMailAddress,
                   "邮件程序", std::string("作者的信箱：") + kMailAddress});
}

void TForm1::N4Click() {
  if (Windows.ShowAbout) Windows.ShowAbout();
}

bool TForm1::OpenWithDesktop(const TDesktopOpen &open) {
  // The desktop may refuse later, when the window may be gone.
  const std::weak_ptr<char> alive = alive_;
  const bool started = platform_.ShellOpenWatched(open.Target, [this, alive, open](TOpenRefusal refusal) {
    if (!alive.expired()) SayOpenFailure(open, refusal);
  });
  // A launch that fails at once has no refusal kind, and SayOpenFailure words it the same as
  // NoProgram.
  if (!started) SayOpenFailure(open, std::nullopt);
  return started;
}

void TForm1::SayOpenFailure(const TDesktopOpen &open, std::optional<TOpenRefusal> refusal) {
  std::string reason;
  if (!refusal || *refusal == TOpenRefusal::NoProgram)
    reason = "原因：系统中没有可以打开它的" + open.Program + "。";
  else if (*refusal == TOpenRefusal::Missing)
    reason = "原因：它已经不存在了。";
  else
    reason = "原因：" + open.Program + "没能打开它。";
  std::string text = open.Failure + "\n" + reason;
  // The web-site entry passes an empty Where, so its message has just the failure line and the
  // reason.
  if (!open.Where.empty()) text += "\n" + open.Where;
  platform_.MessageBox(text, "错误", TMsgButtons::Ok, TMsgIcon::Error);
}

}  // namespace velmora
