#pragma once
// The actions of a merge plan told in the words of one language: the window
// and the command line give their own table of words, the sentences are
// built the same way.
#include <string>
#include <vector>

#include "libav/DisplayTurn.h"
#include "merge/MergePlanReport.h"

namespace velmora {

struct TPlanWords {
  const char *Turn;       // before the degrees ("旋转 ", "turn ")
  const char *Mirror;     // alone ("镜像", "mirror")
  const char *MirrorAnd;  // before a turn ("镜像并", "mirror and ")
  const char *Resample;   // before the rates ("重采样 ", "resample ")
  const char *Channels;   // before the channel counts ("声道 ", "channels ")
  const char *FrameRate;  // before the frame rates ("帧率 ", "frame rate ")
  const char *Arrow;      // from → to (" → ", " -> ")
  const char *Separator;  // between parts ("，", ", ")
};

// The non-empty parts, with `separator` between them.
std::string Joined(const std::vector<std::string> &parts, const std::string &separator);
// "320x240".
std::string SizeText(int width, int height);
// "90°".
std::string DegreesText(int degrees);
// Mirrored first, then turned, as the picture is made upright; empty when
// the picture is not turned.
std::string TurnText(const TDisplayTurn &turn, const TPlanWords &words);
std::string ResampleText(const TSoundResample &sound, const TPlanWords &words);
std::string FrameRateText(const TFrameRateChange &rate, const TPlanWords &words);

}  // namespace velmora
