/*
 * Finishes the setup of a task that converts one source. When the source lacks a sound or picture
 * stream the merge has, a generated filler input is added first, then the output is set. Each
 * failure refuses the merge, naming the source's file and the loader's or converter's error.
 */
#include "merge/SourceTask.h"

#include "libav/FFmpegLoader.h"
#include "merge/StreamFiller.h"

namespace velmora {

bool SetUpSourceOutput(TRoadHost &host, TFFmpegVCL &converter, int task,
                       const TMergeSource &source, TOutputOptions &record,
                       const std::string &out) {
  if (const std::string filler = FillerInput(host.Plan(), source, record); !filler.empty()) {
    // The generator device is loaded only when a source needs it.
    TFFmpegLoader &loader = TFFmpegLoader::Instance();
    if (!loader.LoadLibraries(KindBit(TLibraryKind::lkAVDevice)))
      return host.Refuse(TMergeFailure::CannotSetUpSource, source.Input.FileName,
                         loader.LastLoadError());
    TInputOptions generator;
    // The filler text describes a generator, so it is read through the filler format and not as a
    // file name.
    generator.ForceFormat = kFillerFormat;
    if (!converter.AddTaskInput(task, filler, &generator))
      return host.Refuse(TMergeFailure::CannotSetUpSource, source.Input.FileName,
                         converter.LastError());
  }
  if (!converter.SetTaskOutput(task, out, &record))
    return host.Refuse(TMergeFailure::CannotSetUpSource, source.Input.FileName,
                       converter.LastError());
  return true;
}

}  // namespace velmora
