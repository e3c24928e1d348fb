#pragma once
// One merge of a batch as a process of its own: velmora-join run again with
// the merge's arguments. Its standard output and error come through pipes,
// its input is /dev/null. It runs in a process group of its own, so a
// Ctrl+C on the terminal reaches only the batch, which hands each merge one
// stop; and it is killed when the batch's process dies, whatever kills it.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class TChildProcess {
 public:
  // Starts `program` with `argv` (its first word is the name it is given);
  // Started() is false with the reason in Error() when it cannot.
  TChildProcess(const std::string &program, const std::vector<std::string> &argv);
  // A child still running is killed and its end awaited.
  ~TChildProcess();
  TChildProcess(const TChildProcess &) = delete;
  TChildProcess &operator=(const TChildProcess &) = delete;

  bool Started() const { return pid_ > 0; }
  const std::string &Error() const { return error_; }
  pid_t Pid() const { return pid_; }

  // The pipes still open (-1 once closed), for poll().
  int OutputFd() const { return out_; }
  int ErrorFd() const { return err_; }
  // Reads what the pipe `fd` holds now and hands on each whole line; the
  // pipe is closed at its end, and a last line without its newline handed on.
  void ReadOutput(const std::function<void(std::string_view)> &line);
  void ReadErrors(const std::function<void(std::string_view)> &line);

  // Asks it to stop (SIGINT), as Ctrl+C does.
  void Interrupt();
  // Whether it has ended (collects its end without waiting).
  bool Ended();
  // How it ended: its exit status, or -1 when a signal ended it.
  int ExitStatus() const { return exitStatus_; }
  int EndSignal() const { return endSignal_; }

 private:
  static void ReadPipe(int &fd, std::string &pending,
                       const std::function<void(std::string_view)> &line);

  pid_t pid_ = -1;
  bool ended_ = false;
  int exitStatus_ = -1;
  int endSignal_ = 0;
  int out_ = -1;
  int err_ = -1;
  std::string outPending_;
  std::string errPending_;
  std::string error_;
};

}  // namespace velmora
