#pragma once
// GenericRead's own limit.

namespace qx {

constexpr int kMinimumOutputSize = 768;  // smaller output buffers are refused

}  // namespace qx
