/*
 * Runs one parsed command line through the engine. Option contexts are created first, then the
 * steps apply in order, and transcoding runs only when every file opened and at least one output
 * was named. An engine exception becomes the result's error and failed input. Codecs are closed
 * and the engine cleared after every outcome.
 */
#include "engine/CommandTask.h"

#include "libav/FFmpegException.h"

namespace velmora {

namespace {

// Applies the steps in order; false with `result.error` at the first file
// that cannot be opened.
bool ApplySteps(TCustomFFmpeg &engine, const CommandLine &line, CommandTaskResult &result) {
  for (const CommandStep &step : line.steps) {
    switch (step.kind) {
      case CommandStep::Option:
        engine.SetOption(step.name, step.value);
        break;
      case CommandStep::Input:
        if (!engine.OpenInputFile(step.value)) {
          result.error = engine.LastError();
          return false;
        }
        break;
      case CommandStep::Output:
        if (engine.OpenOutputFile(step.value) < 0) {
          result.error = engine.LastError();
          return false;
        }
        result.hasOutput = true;
        break;
    }
  }
  return true;
}

}  // namespace

CommandTaskResult RunCommandTask(TCustomFFmpeg &engine, const CommandLine &line) {
  CommandTaskResult result;
  try {
    engine.CreateOptionContexts();
    result.opened = ApplySteps(engine, line, result);
    // A line that names no output opens its inputs but transcodes nothing.
    if (result.opened && result.hasOutput) {
      engine.Transcode();
      result.finished = engine.Finished();
    }
  } catch (const FFmpegException &e) {
    result.error = e.what();
    result.failedInput = e.FailedInput();
  }
  // Reached after success, a failed open and a caught exception alike.
  engine.CloseOpenedCodecs();
  engine.ClearEngine();
  return result;
}

}  // namespace velmora
