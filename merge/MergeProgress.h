#pragma once
// A merge's progress as one record that every face shows alike (the
// window's merge bar, status bar and task-bar entry, velmora-join's lines):
// step k of n and what that step is, how much of it and of the whole merge
// is done, paused or not, the working time so far and the time left.
namespace velmora {

// What a step of a road does.
enum class TMergeStepKind {
  ConvertSource,  // a source becomes its intermediate file
  Join,           // the intermediates are appended into one file
  EncodeOutput,   // the joined file is encoded into the output
  CopySource,     // a source's packets are copied into the output as they are
  EncodeSource,   // a source is decoded and encoded straight into the output
};

struct TMergeProgressRecord {
  int Step = 0;   // from 1; never goes back within a merge
  int Steps = 0;  // how many the road has
  TMergeStepKind Kind = TMergeStepKind::ConvertSource;
  int Source = -1;      // the plan's index of the step's source (-1: none)
  double StepDone = 0;  // of the step, 0 to 1
  double Done = 0;      // of the whole merge, 0 to 1; never goes back
  bool Paused = false;
  double ElapsedSeconds = 0;  // working time so far (pauses not counted)
  double LeftSeconds = -1;    // the time left; -1 while it cannot be told yet
};

}  // namespace velmora
