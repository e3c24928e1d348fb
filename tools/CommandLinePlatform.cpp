/*
 * Answers a form model's platform calls without a user: plain messages are queued under a mutex
 * until TakeMessages takes them, questions get an answer at once, and file or folder dialogs
 * choose nothing. ShellOpen and Shutdown spawn xdg-open or systemctl through RunCommand and report
 * whether it exited with 0.
 */
#include "tools/CommandLinePlatform.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace velmora {

namespace {

// Runs a program found on PATH and waits for it; true when it exited with 0.
bool RunCommand(std::vector<std::string> words) {
  // words is taken by value and outlives the spawn, so these pointers into it stay valid for
  // posix_spawnp.
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The child gets no signal blocked, whatever this program blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The mask set above only takes effect with this flag.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return false;
  int status = 0;
  // A failed wait, or a child ended by a signal, counts as failure.
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<std::string> TCommandLinePlatform::TakeMessages() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> messages;
  messages.swap(messages_);
  return messages;
}

TMsgAnswer TCommandLinePlatform::MessageBox(const std::string &text, const std::string &caption,
                                            TMsgButtons buttons, TMsgIcon) {
  // OkCancel is answered Ok and any other question Yes; neither is queued for TakeMessages.
  if (buttons != TMsgButtons::Ok)
    return buttons == TMsgButtons::OkCancel ? TMsgAnswer::Ok : TMsgAnswer::Yes;
  std::lock_guard<std::mutex> guard(lock_);
  messages_.push_back(caption + ": " + text);
  return TMsgAnswer::Ok;
}

std::vector<std::string> TCommandLinePlatform::OpenFiles(const TOpenDialogRequest &) { return {}; }

std::optional<std::string> TCommandLinePlatform::ChooseFolder(const std::string &) {
  return std::nullopt;
}

bool TCommandLinePlatform::ShellOpen(const std::string &target) {
  return RunCommand({"xdg-open", target});
}

bool TCommandLinePlatform::Shutdown() {
  // shutdownAllowed_ is tested first, so without it systemctl is never run.
  return shutdownAllowed_ && RunCommand({"systemctl", "poweroff", "--ignore-inhibitors"});
}

}  // namespace velmora
