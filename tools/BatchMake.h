#pragma once
// velmora-join --make-batch FOLDER [--group-by name|time[=MINUTES]] [choices]:
// the media files of a folder (those of the types the window's open dialog
// lists) in groups (tools/BatchGroups.h), printed on stdout as a manifest
// for --batch: one merge per group, its sources as absolute paths in
// order, with the choices given on the command line. When a recording
// started is read from its creation_time tag, else reckoned from its
// modification time (when writing it ended) less its length.
#include "tools/BatchCommand.h"

namespace velmora {

int MakeBatch(const TBatchCommand &command);

}  // namespace velmora
