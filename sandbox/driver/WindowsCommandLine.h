// The words of a Windows command line for CreateProcessW: text made wide, and
// one argument quoted so that the C run-time of the program started splits it
// out again as it was. Windows only; Windows' own headers stay in the source,
// so that this can be included beside the host's headers.
#pragma once

#if defined(_WIN32)

#include <string>

namespace vek_sandbox {

// The UTF-8 text as a wide string (empty when the system cannot convert it).
std::wstring Wide(const std::string& text);

// arg in double quotes, a backslash doubled where it comes before a quote or
// the closing quote, and a quote escaped by a backslash: the C run-time's
// splitting of the command line gives arg back, spaces and all.
std::wstring Quoted(const std::wstring& arg);

}  // namespace vek_sandbox

#endif
