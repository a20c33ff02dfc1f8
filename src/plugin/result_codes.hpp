#pragma once
// Results of readers and emitters. End of input is never an error code.

namespace qx {

constexpr int kReadOk = 0;               // one structure read
constexpr int kNoMoreStructures = -999;  // the input holds no further structure

// GenericRead's own limits.
constexpr int kMinimumOutputSize = 768;  // smaller output buffers are refused
constexpr int kMessageLimit = 2047;      // characters of a reader's error text
constexpr int kLabelStride = 16;

// The storage message of every reader that runs out of memory.
constexpr const char* kAllocationMessage = "Couldn't allocate space for atom lists\n";

}  // namespace qx
