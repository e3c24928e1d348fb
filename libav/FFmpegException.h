#pragma once
// The engine's error class: its message is the text the user sees. An error
// caused by one input file names that input by its place (0 for the first)
// as a field, so that a caller never has to find it in the text.
#include <stdexcept>
#include <string>

namespace velmora {

class FFmpegException : public std::runtime_error {
 public:
  explicit FFmpegException(const std::string &message, int failedInput = -1)
      : std::runtime_error(message), failedInput_(failedInput) {}
  // The input whose file caused the error, or -1 when it is no input's.
  int FailedInput() const { return failedInput_; }

 private:
  int failedInput_;
};

}  // namespace velmora
