/*
 * Checks whether given output options can encode at all, by running a short encode in a temporary
 * folder. The constructor writes five raw 320x240 yuv420p frames and 0.2 s of raw stereo sound
 * there. Run feeds both files to a fresh TFFmpeg task as headerless inputs and reports whether an
 * output was finished, along with an error text. That text prefers the first library error logged
 * on the calling thread. Each run deletes its output, and the destructor deletes the folder.
 */
#include "dialogs/EncodeTrial.h"

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

#include "converter/FFmpegLogger.h"
#include "converter/FFmpegTask.h"
#include "libav/FFmpegException.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrameRate = 25;
constexpr int kFrames = 5;
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;

// Smooth pictures (a gradient that moves), as a real source has: noise would
// ask more of an encoder than any film does.
void WritePictures(const std::string &path) {
  std::ofstream out(path, std::ios::binary);
  // 320 × 240 = 76800 luma bytes per frame.
  std::vector<char> plane(kWidth * kHeight);
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        plane[y * kWidth + x] = static_cast<char>(16 + (x + y + 4 * frame) % 200);
    out.write(plane.data(), static_cast<std::streamsize>(plane.size()));
    // Each of the two chroma planes is a quarter of the luma plane, 19200 bytes, and is set to
    // 128, the neutral value in yuv420p.
    const std::vector<char> chroma(kWidth * kHeight / 4, static_cast<char>(128));
    out.write(chroma.data(), static_cast<std::streamsize>(chroma.size()));
    out.write(chroma.data(), static_cast<std::streamsize>(chroma.size()));
  }
}

// A quiet tone, 16-bit little-endian samples of both channels in turn.
void WriteSound(const std::string &path) {
  std::ofstream out(path, std::ios::binary);
  // 44100 × 5 / 25 = 8820 samples per channel, as long as the five frames at 25 fps.
  const int samples = kSampleRate * kFrames / kFrameRate;
  for (int i = 0; i < samples; ++i) {
    const auto value = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 440.0 * i / kSampleRate));
    // The low byte is written first, so the file is little-endian on any host.
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    for (int channel = 0; channel < kChannels; ++channel) out.write(bytes, 2);
  }
}

// A library line without the "[muxer @ 0x...]" it begins with.
std::string WithoutContext(const std::string &line) {
  // An empty line yields '\0' here and is returned as is. "[mux] bad rate" becomes "bad rate", and
  // a line that is only "[mux]" becomes empty.
  if (line[0] != '[') return line;
  const std::size_t end = line.find(']');
  if (end == std::string::npos) return line;
  const std::size_t text = line.find_first_not_of(' ', end + 1);
  return text == std::string::npos ? std::string() : line.substr(text);
}

// Keeps the first error the libraries log on this thread while it lives:
// their reason is more telling than the engine's message about the failure.
class TTrialLog : public TLogLineTarget {
 public:
  TTrialLog() {
    InstallLibraryLogCallback();
    TComponentRegistry::Instance().Add(this);
  }
  ~TTrialLog() override { TComponentRegistry::Instance().Remove(this); }
  TTrialLog(const TTrialLog &) = delete;
  TTrialLog &operator=(const TTrialLog &) = delete;

  void DeliverLibraryLine(int engineLevel, const std::string &line) override {
    // Other threads' lines are not the trial's (and must not touch its state).
    if (std::this_thread::get_id() != thread_) return;
    // Only lines of level 0 or below count, and only the first of them.
    if (engineLevel > 0 || line.empty() || !firstError_.empty()) return;
    firstError_ = WithoutContext(line);
  }
  const std::string &FirstError() const { return firstError_; }

 private:
  // Set on construction. Since Run builds the log itself, this is the thread that runs the encode.
  const std::thread::id thread_ = std::this_thread::get_id();
  std::string firstError_;
};

fs::path MakeFolder() {
  std::string name = (fs::temp_directory_path() / "velmora-trial-XXXXXX").string();
  // mkdtemp replaces the six X's in place; on failure no trial object is made.
  if (!mkdtemp(name.data())) throw FFmpegException("Cannot create a folder for the trial encode");
  return name;
}

}  // namespace

TEncodeTrial::TEncodeTrial()
    : folder_(MakeFolder()),
      pictures_((folder_ / "pictures.yuv").string()),
      sound_((folder_ / "sound.pcm").string()) {
  WritePictures(pictures_);
  WriteSound(sound_);
}

TEncodeTrial::~TEncodeTrial() {
  std::error_code error;
  // This overload cannot throw, so a folder that cannot be deleted is left in place.
  fs::remove_all(folder_, error);
}

TTrialOutcome TEncodeTrial::Run(TOutputOptions options, const std::string &extension) {
  const std::string output = (folder_ / ("trial" + extension)).string();
  TTrialOutcome outcome;
  const TTrialLog log;
  TFFmpeg task;
  try {
    task.PrepareForRun();
    // Options set before OpenInputFile go to that input. Raw video has no header, so format, pixel
    // layout, size (kWidth × kHeight) and rate (kFrameRate) must match the written file.
    for (const auto &[name, value] : {std::pair{"f", "rawvideo"}, {"pix_fmt", "yuv420p"},
                                      {"s", "320x240"}, {"r", "25"}})
      task.SetOption(name, value);
    if (!task.OpenInputFile(pictures_)) throw FFmpegException(task.LastError());
    // These match WriteSound: 16-bit little-endian samples, 44100 Hz, 2 channels.
    for (const auto &[name, value] : {std::pair{"f", "s16le"}, {"ar", "44100"}, {"ac", "2"}})
      task.SetOption(name, value);
    if (!task.OpenInputFile(sound_)) throw FFmpegException(task.LastError());
    ApplyOutputOptions(task, output, &options);
    if (task.OpenOutputFile(output) < 0) throw FFmpegException(task.LastError());
    task.Transcode();
    outcome.Written = task.Finished();
  } catch (const FFmpegException &e) {
    outcome.Error = e.what();
  }
  // Runs after success and after a failure alike.
  task.CloseOpenedCodecs();
  task.ClearEngine();
  // The library's reason replaces the engine's message only when nothing was written.
  if (!outcome.Written && !log.FirstError().empty()) outcome.Error = log.FirstError();
  std::error_code error;
  // Only the output is deleted; the inputs stay for the next Run.
  fs::remove(output, error);
  return outcome;
}

}  // namespace velmora
