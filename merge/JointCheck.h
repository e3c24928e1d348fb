#pragma once
// The smart road's look at its own joints: around every place where one
// part of the output follows another, the pictures are decoded (from the key
// picture before the joint on) with a decoder that stops at the first
// damaged picture; both parts must show pictures there and none may fail.
// Copied and encoded parts meet at these joints, so a decoder that cannot
// find the parameter sets of one kind shows here.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct TJointReport {
  bool Passed = false;
  int FailedJoint = -1;  // the first joint that failed (0: between parts 1 and 2)
  std::string Problem;   // what was wrong there
};

// Checks the joints of the output at `path` whose parts last `partsUs`
// (microseconds, in their order). The codec libraries must be loaded.
TJointReport CheckJoints(const std::string &path, const std::vector<std::int64_t> &partsUs);

}  // namespace velmora
