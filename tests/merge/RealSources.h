#pragma once
// Sources as people have them (phone clips turned by a display matrix, clips
// without sound or without picture, mixed rates, layouts and codecs, clocks
// that do not start at 0) and what a merged file is measured by: where each
// source's flashes and beeps land, how long each track is, and which way up
// its pictures are. The codec libraries must be loaded to measure.
#include <string>
#include <vector>

namespace velmora::test {

// One generated source. Its picture is black with a white bar along its top
// edge (as it should be seen) and white flashes; its sound beeps with the
// flashes (see FlashAndBeep.h for the moments).
struct TRealSource {
  std::string Name;           // file name, its extension picks the container
  double Seconds = 5;
  std::string Size = "320x240";  // as it should be seen (before any turn)
  std::string Rate = "25";    // frames per second ("30000/1001"); "" no picture
  int SampleRate = 44100;     // 0: no sound
  int Channels = 2;
  std::vector<std::string> Codecs;   // "-c:v", ..., "-c:a", ...
  std::vector<std::string> Extra;    // further output options (-vsync vfr, -f mpegts, ...)
  std::string TimingFilter;          // a filter on the picture's time stamps
  int Rotation = 0;  // degrees the player turns the stored picture clockwise (MP4/MOV)
  bool Flip = false; // the display matrix also mirrors it left to right
  bool Damaged = false;  // every byte of its media data scrambled (MP4/MOV/3GP)
};

// The source's file (made once per build, shared by test processes).
std::string MakeRealSource(const TRealSource &source);

struct TSyncMeasure {
  // Per expected moment (two per source): the flash's and the beep's place
  // on the output's time line; a negative value when none was found.
  std::vector<double> Expected, Flashes, Beeps;
  double VideoStart = -1, VideoEnd = -1;  // seconds; -1 without a picture
  double AudioStart = -1, AudioEnd = -1;
  int DecodeErrors = 0;
  // Per source: the average luma of the picture's top, bottom, left and
  // right edges inside the source's content, at its middle (outside any flash).
  struct TEdges {
    double Top = 0, Bottom = 0, Left = 0, Right = 0;
    double Aspect = 0;  // the content's width over its height
  };
  std::vector<TEdges> Edges;
};

// Decodes the merged file and measures it against the sources merged into
// it in this order.
TSyncMeasure MeasureMerge(const std::string &path, const std::vector<TRealSource> &sources);

// The largest distance between a flash and its beep over all moments where
// both were found (0 when none).
double LargestSyncError(const TSyncMeasure &measure);

}  // namespace velmora::test
