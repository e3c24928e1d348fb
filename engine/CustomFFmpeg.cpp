/*
 * Sets default options on construction; on destruction, closes codecs a run left open before
 * releasing the files and option templates.
 */
#include "engine/CustomFFmpeg.h"

#include "engine/JoinParts.h"
#include "engine/RunState.h"

namespace velmora {

TCustomFFmpeg::TCustomFFmpeg() { ResetOptions(); }

TCustomFFmpeg::~TCustomFFmpeg() {
  CloseOpenedCodecs();
  ClearEngine();
  FreeOptionContexts();
}

void TCustomFFmpeg::Log(int level, const std::string &text) const {
  // Messages are dropped while no receiver is connected.
  if (OnLog) OnLog(level, text);
}

}  // namespace velmora
