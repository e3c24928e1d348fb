#pragma once
// The built velmora-join started as a batch, in a process group of its own,
// with its stdout (one JSON line per merge) and stderr (progress) kept
// apart; a test can wait for what it prints before it acts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

class BatchProcess {
 public:
  explicit BatchProcess(std::vector<std::string> args) {
    args.insert(args.begin(), VELMORA_JOIN);
    std::vector<char *> argv;
    for (std::string &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~BatchProcess() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(-pid_, SIGKILL);
      Wait();
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  BatchProcess(const BatchProcess &) = delete;
  BatchProcess &operator=(const BatchProcess &) = delete;

  pid_t Pid() const { return pid_; }

  // Reads until `done` holds or both pipes have ended; whether it holds.
  bool ReadUntil(const std::function<bool()> &done) {
    while (!done()) {
      std::vector<pollfd> fds;
      for (const int fd : {out_, err_})
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
      if (fds.empty()) return false;
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      for (const pollfd &p : fds) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        const ssize_t got = read(p.fd, buffer, sizeof buffer);
        const bool isOut = p.fd == out_;
        if (got <= 0) {
          close(p.fd);
          (isOut ? out_ : err_) = -1;
          continue;
        }
        (isOut ? stdout_ : stderr_).append(buffer, static_cast<std::size_t>(got));
      }
    }
    return true;
  }

  // The exit status once everything it printed was read; -signal when a
  // signal ended it.
  int Wait() {
    ReadUntil([] { return false; });
    if (status_ != kRunning) return status_;
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return status_;
  }

  // The whole lines of stdout so far: one JSON report per merge.
  std::vector<std::string> Reports() const {
    std::vector<std::string> lines;
    std::istringstream in(stdout_.substr(0, stdout_.rfind('\n') + 1));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  const std::string &Out() const { return stdout_; }
  const std::string &Err() const { return stderr_; }
  // The last line of stderr: the batch's counts.
  std::string LastError() const {
    const std::string text = stderr_.substr(0, stderr_.find_last_not_of('\n') + 1);
    return text.substr(text.rfind('\n') + 1);
  }

 private:
  static constexpr int kRunning = -1000;
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int status_ = kRunning;
  std::string stdout_;
  std::string stderr_;
};

}  // namespace velmora::test
