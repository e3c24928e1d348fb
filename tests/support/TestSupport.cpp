/*
 * Test helpers that run the ffmpeg and ffprobe programs as child processes and read back their
 * text, make temporary folders and shared generated media, set the time zone for a scope, checksum
 * files and rewrite the display matrix in an MP4/MOV track header. RunProgram is the one route to
 * a child process, and Ffmpeg, the probes and PicturePsnr build their argument lists on top of it.
 * SharedMedia names each generated file after a hash of its ffmpeg arguments, so concurrent test
 * processes reuse one copy. LoadSystemLibraries must succeed before code that calls the codec
 * libraries inside the process.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "libav/FFmpegLoader.h"

namespace velmora::test {

TempDir::TempDir() {
  std::random_device rd;
  // Up to 100 names from the process id and a random number; create_directory returns false for a
  // name that already exists, so no two objects share a folder.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("velmora-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are added back first, so a test that made the folder read-only cannot stop
  // remove_all; both calls report through the error_code and never throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// Returns the child's exit status, 127 when the program cannot be started, and -1 when pipe or
// fork fails or the child ended by a signal; `output` gets standard output and standard error
// interleaved.
int RunProgram(const std::vector<std::string> &argv, std::string *output) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Nothing a test runs reads the test's own input (or takes it for a terminal).
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, STDIN_FILENO);
    // Both streams share one pipe, so ffmpeg's error text, which goes to standard error, reaches
    // the caller.
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit, unlike exit, runs none of the parent's atexit handlers and flushes none of its copied
    // stdio buffers inside the failed child.
    _exit(127);
  }
  // The parent must drop its write end, or read would never see end of file.
  close(pipeFds[1]);
  std::string text;
  std::array<char, 4096> buffer;
  ssize_t n;
  while ((n = read(pipeFds[0], buffer.data(), buffer.size())) > 0) text.append(buffer.data(), n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Ffmpeg(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string output;
  int status = RunProgram(argv, &output);
  // A fatal assertion here returns only from this function; callers see it through the test's
  // fatal-failure state.
  ASSERT_EQ(status, 0) << "ffmpeg failed: " << output;
}

std::string SharedMedia(const std::string &fileName, const std::vector<std::string> &args) {
  std::string recipe;
  for (const std::string &arg : args) recipe += arg + '\n';
  const std::filesystem::path name(fileName);
  char digest[17];
  // The recipe's hash as 16 hex digits, so "view-source.mpg" becomes view-source-<digits>.mpg;
  // other arguments give another file.
  std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string>{}(recipe));
  const std::filesystem::path folder(VELMORA_SHARED_MEDIA_DIR);
  const std::filesystem::path path =
      folder / (name.stem().string() + "-" + digest + name.extension().string());
  std::error_code error;
  // An existing file is reused as it is, without checking its content.
  if (std::filesystem::exists(path, error)) return path.string();
  std::filesystem::create_directories(folder, error);
  // Made under a name of this process, then renamed: a test process running
  // at the same time sees either no file or the whole one.
  const std::filesystem::path partial =
      folder / (name.stem().string() + "-" + std::to_string(getpid()) + ".part" +
                name.extension().string());
  std::vector<std::string> withOutput = args;
  withOutput.push_back(partial.string());
  Ffmpeg(withOutput);
  // Renaming within one folder replaces the name in one step on POSIX.
  std::filesystem::rename(partial, path, error);
  return path.string();
}

std::string ShortViewSource() {
  // A 0.4-second 64x48 MPEG-1 picture with MP2 sound in an MPEG program stream.
  return SharedMedia("view-source.mpg",
                     {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25:d=0.4", "-f", "lavfi", "-i",
                      "sine=d=0.4", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"});
}

std::string LongMergeSource() {
  // The same kind of source, 320x240 and 20 seconds long.
  return SharedMedia("merge-long.mpg",
                     {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=20", "-f", "lavfi", "-i",
                      "sine=d=20", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"});
}

void LoadSystemLibraries() {
  auto &loader = TFFmpegLoader::Instance();
  loader.SetLibraryPath("");
  // Fatal on failure, so a caller wrapped in ASSERT_NO_FATAL_FAILURE stops there.
  ASSERT_TRUE(loader.LoadLibraries(kStandardLibraries)) << loader.LastLoadError();
}

ScopedTimeZone::ScopedTimeZone(const char *zone) {
  // The destructor restores the old value, or unsets TZ when there was none; tzset makes the C
  // library's local-time functions read the change.
  if (const char *old = std::getenv("TZ")) {
    saved_ = old;
    hadValue_ = true;
  }
  setenv("TZ", zone, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadValue_)
    setenv("TZ", saved_.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

namespace {

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string FileChecksum(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // 64-bit FNV-1a offset basis and prime; an empty file gives the basis followed by ":0".
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  char c;
  while (in.get(c)) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return std::to_string(hash) + ":" + std::to_string(std::filesystem::file_size(path));
}

std::string ProbeFormatName(const std::string &path) {
  std::string format;
  RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of",
              "default=nw=1:nk=1", path},
             &format);
  return WithoutLineEnd(format);
}

std::string ProbeStreamEntry(const std::string &path, const std::string &type,
                                      const std::string &entry) {
  std::string value;
  // Only the first stream of the kind: "video" becomes "v:0"; nw=1:nk=1 prints the bare value.
  RunProgram({"ffprobe", "-v", "error", "-select_streams", type.substr(0, 1) + ":0",
              "-show_entries", "stream=" + entry, "-of", "default=nw=1:nk=1", path},
             &value);
  return WithoutLineEnd(value);
}

double PicturePsnr(const std::string &a, double aStart, const std::string &b, double bStart,
                   double seconds, const std::string &format, const std::string &size) {
  // Each side is cut to the same span, its time stamps are reset to 0 so that frames pair from the
  // start, and both are converted to one pixel format and optionally one size before the psnr
  // filter compares them.
  const std::string scale = size.empty() ? "" : ",scale=" + size;
  const auto part = [&](int input, double start, const char *label) {
    return "[" + std::to_string(input) + ":v]trim=start=" + std::to_string(start) +
           ":duration=" + std::to_string(seconds) + ",setpts=PTS-STARTPTS,format=" + format +
           scale + "[" + label + "]";
  };
  const std::string graph = part(0, aStart, "a") + ";" + part(1, bStart, "b") + ";[a][b]psnr";
  std::string output;
  const int status = RunProgram({"ffmpeg", "-hide_banner", "-nostats", "-i", a, "-i", b,
                                 "-filter_complex", graph, "-f", "null", "-"},
                                &output);
  const std::size_t at = output.find("average:");
  if (status != 0 || at == std::string::npos) {
    ADD_FAILURE() << "no PSNR measured: " << output;
    return 0;
  }
  // The number after "average:" (8 characters) in the filter's summary line.
  return std::atof(output.c_str() + at + 8);
}

std::string ProbeFormatTag(const std::string &path, const std::string &tag) {
  std::string value;
  // Prints nothing when the tag is absent, so the result is then empty.
  RunProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags=" + tag, "-of",
              "default=nw=1:nk=1", path},
             &value);
  return WithoutLineEnd(value);
}

void WriteDisplayMatrix(const std::filesystem::path &path, int degreesClockwise, bool mirrored) {
  // The matrix's first two columns are 16.16 fixed point, the last 2.30;
  // the turn is clockwise on screen, whose y axis points down.
  const std::int32_t one = 0x10000;
  std::int32_t a = one, b = 0, c = 0, d = one;
  // For 90 degrees the first row becomes (0, 1) and the second (-1, 0); angles other than 90, 180
  // and 270 keep the identity.
  if (degreesClockwise == 90) a = 0, b = one, c = -one, d = 0;
  if (degreesClockwise == 180) a = -one, d = -one;
  if (degreesClockwise == 270) a = 0, b = -one, c = one, d = 0;
  // Mirroring negates the first column.
  if (mirrored) a = -a, c = -c;
  // The last entry is 1.0 in 2.30 fixed point.
  const std::int32_t matrix[9] = {a, b, 0, c, d, 0, 0, 0, 0x40000000};

  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)),
                          std::istreambuf_iterator<char>());
  // Looked for inside the movie box, so that coded data never matches.
  const std::size_t movie = bytes.find("moov");
  // Only the first track header after "moov" is rewritten.
  const std::size_t header = movie == std::string::npos ? movie : bytes.find("tkhd", movie);
  if (header == std::string::npos || header + 5 > bytes.size()) {
    ADD_FAILURE() << path << " has no track header";
    return;
  }
  // Version 1 headers have 64-bit times and duration: 12 bytes more.
  const std::size_t at = header + 4 + (bytes[header + 4] == 1 ? 52 : 40);
  if (at + sizeof matrix > bytes.size()) {
    ADD_FAILURE() << path << ": the track header is cut short";
    return;
  }
  // Reading to end of file set the stream's fail bits, and seekp does nothing while they are set.
  file.clear();
  file.seekp(static_cast<std::streamoff>(at));
  for (const std::int32_t value : matrix) {
    // MP4 stores these integers big-endian.
    const auto u = static_cast<std::uint32_t>(value);
    const char bigEndian[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                               static_cast<char>(u >> 8), static_cast<char>(u)};
    file.write(bigEndian, 4);
  }
  if (!file) ADD_FAILURE() << "cannot write the display matrix of " << path;
}

}  // namespace velmora::test
