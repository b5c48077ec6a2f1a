// What every model shares: the identity of a null pointer and the general
// failure code.
#pragma once

namespace vek_model {

inline constexpr int kNull = -1;
inline constexpr long kFail = static_cast<long>(static_cast<int>(0x80004005u));

}  // namespace vek_model
