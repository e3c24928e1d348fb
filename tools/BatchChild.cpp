/*
 * Starts a program as a child process whose standard input is /dev/null and whose standard output
 * and error go to non-blocking pipes. The child runs in its own process group and is killed if
 * this process dies. The caller polls OutputFd and ErrorFd and calls ReadOutput or ReadErrors,
 * which hand on whole lines and keep any partial line per pipe. Ended reaps the child without
 * blocking. Until Ended has seen the end, Interrupt sends SIGINT and the destructor kills the
 * child and waits for it.
 */
#include "tools/BatchChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

// Sets -1 even when already closed, so a second call does nothing and OutputFd or ErrorFd report
// -1 afterwards.
void CloseFd(int &fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

TChildProcess::TChildProcess(const std::string &program, const std::vector<std::string> &argv) {
  // Everything the child needs is made before the fork: after it, only calls
  // that are safe there.
  std::vector<char *> words;
  // The pointers point into the caller's strings, which outlive the execv; execv takes non-const
  // pointers but does not change the text.
  for (const std::string &word : argv) words.push_back(const_cast<char *>(word.c_str()));
  // execv needs a null pointer to end the list.
  words.push_back(nullptr);
  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps these ends out of any program started later. A write end inherited that way
  // would hold the pipe open and delay its end-of-file. dup2 clears the flag on the copies made
  // onto 1 and 2.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
    return;
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(outPipe[0]), ::close(outPipe[1]);
    return;
  }
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Taken before the fork so the child can compare it with getppid.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The batch may have died before the line above took effect.
    if (::getppid() != parent) ::_exit(127);
    // A blocked mask survives fork and exec, so it is cleared here; otherwise the SIGINT sent by
    // Interrupt could stay pending.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    ::execv(program.c_str(), words.data());
    ::_exit(127);
  }
  // Saved at once, because the close calls below may overwrite errno.
  const int forkError = errno;
  // The parent must drop its write ends, or its reads would never see end-of-file after the child
  // exits.
  if (nothing >= 0) ::close(nothing);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // pid_ stays -1, so Started() is false.
  if (pid < 0) {
    ::close(outPipe[0]), ::close(errPipe[0]);
    error_ = std::string("cannot start a merge: ") + std::strerror(forkError);
    return;
  }
  // Also set here, so that a stop sent at once finds the group made.
  ::setpgid(pid, pid);
  pid_ = pid;
  out_ = outPipe[0];
  err_ = errPipe[0];
  ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
  ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) | O_NONBLOCK);
}

TChildProcess::~TChildProcess() {
  CloseFd(out_);
  CloseFd(err_);
  // A child already reaped is not signalled again, since its number may belong to another process
  // by now.
  if (pid_ <= 0 || ended_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  // Waiting reaps the killed child so it does not linger as a zombie; EINTR only retries.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// Drains the pipe into `pending` until nothing more is there now, then hands on each complete line
// and keeps the rest.
void TChildProcess::ReadPipe(int &fd, std::string &pending,
                             const std::function<void(std::string_view)> &line) {
  char buffer[4096];
  bool atEnd = false;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    // 0 is end-of-file; any other error is treated as the end too.
    if (got <= 0) {
      atEnd = true;
      break;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
  }
  std::size_t start = 0;
  // With pending "a\nbc", "a" is handed on and start becomes 2, so "bc" is kept for the next read.
  for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
    line(std::string_view(pending).substr(start, end - start));
  pending.erase(0, start);
  if (!atEnd) return;
  // A last line without a newline is handed on only once the pipe has ended.
  if (!pending.empty()) line(pending);
  pending.clear();
  CloseFd(fd);
}

void TChildProcess::ReadOutput(const std::function<void(std::string_view)> &line) {
  if (out_ >= 0) ReadPipe(out_, outPending_, line);
}

void TChildProcess::ReadErrors(const std::function<void(std::string_view)> &line) {
  if (err_ >= 0) ReadPipe(err_, errPending_, line);
}

void TChildProcess::Interrupt() {
  if (pid_ > 0 && !ended_) ::kill(pid_, SIGINT);
}

bool TChildProcess::Ended() {
  if (pid_ <= 0 || ended_) return true;
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  // 0 means it is still running; any other result leaves it counted as running.
  if (got != pid_) return false;
  ended_ = true;
  // Only one of the two is set: an exit leaves endSignal_ at 0, and a signal leaves exitStatus_ at
  // -1.
  if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) endSignal_ = WTERMSIG(status);
  return true;
}

}  // namespace velmora
