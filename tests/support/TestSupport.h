#pragma once
// Shared helpers of the tests: temporary folders, generated media fixtures
// and loading the system's FFmpeg libraries.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }
  std::string file(const std::string &name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs a program with arguments (no shell), returns its exit status; its
// output goes to `output` when given.
int RunProgram(const std::vector<std::string> &argv, std::string *output = nullptr);

// Runs the ffmpeg tool quietly with the given arguments (-y added); fails the
// current test when it does not succeed.
void Ffmpeg(const std::vector<std::string> &args);

// A media file made by the ffmpeg tool from `args` (the output path is
// appended), shared by every test process of the build: made once into the
// build folder and named by `fileName` and a digest of the arguments, so a
// changed recipe makes a new file.
std::string SharedMedia(const std::string &fileName, const std::vector<std::string> &args);

// A 0.4-second 64x48 MPEG program stream with sound: the smallest source a
// window's view lists and merges.
std::string ShortViewSource();

// A 20-second 320x240 MPEG program stream with sound, long enough for
// progress reports while a merge converts it (shared like SharedMedia).
std::string LongMergeSource();

// The standard set of FFmpeg libraries, loaded from the system.
void LoadSystemLibraries();

// A file's contents as a checksum with its size.
std::string FileChecksum(const std::string &path);
// The container's name as the ffmpeg tools give it ("avi", "matroska,webm").
std::string ProbeFormatName(const std::string &path);
// The value of one entry of ffprobe's stream list for the first stream of a
// type ("video" or "audio"), for example "sample_rate".
std::string ProbeStreamEntry(const std::string &path, const std::string &type,
                             const std::string &entry);

// The ffmpeg tool's PSNR (dB, all planes) between `seconds` of the pictures
// of file `a` from `aStart` and those of file `b` (which may be `a`) from
// `bStart`, both decoded as their colour descriptions say and compared in
// `format` ("yuv420p", or "gbrp" to compare the colours shown), both scaled
// to `size` ("1280x720") when given; fails the current test and gives 0 when
// none is measured.
double PicturePsnr(const std::string &a, double aStart, const std::string &b, double bStart,
                   double seconds, const std::string &format = "yuv420p",
                   const std::string &size = "");

// The value of one of the container's tags as ffprobe gives it
// ("creation_time"); empty when the file has no such tag.
std::string ProbeFormatTag(const std::string &path, const std::string &tag);

// Writes the display matrix of the first track header of an MP4/MOV file
// (the video's when it was mapped first) so that a player turns the stored
// picture `degreesClockwise` (0, 90, 180 or 270), mirroring it left to right
// first when `mirrored`. Fails the current test when the file has no track
// header.
void WriteDisplayMatrix(const std::filesystem::path &path, int degreesClockwise, bool mirrored);

// Sets the time zone (TZ) for the lifetime of the object.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char *zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone &) = delete;
  ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

 private:
  std::string saved_;
  bool hadValue_ = false;
};

}  // namespace velmora::test
