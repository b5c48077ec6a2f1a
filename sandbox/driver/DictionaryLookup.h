// What the host's dictionary gives for an interface's name, as a host that
// looks a declared interface up by name sees it: read from the dictionary at
// every call, never remembered.
#pragma once

#include <string>

struct IID;

namespace vek_sandbox {

// "NAME: {GUID}", then ", the module's IID_NAME" when the identifier the
// entry holds is the object at moduleIid (the module's own), and
// "; metaclass CLASS of FRAMEWORK" (framework "none" when none was set);
// "NAME is not in the dictionary" when no entry has that class name.
std::string DescribeLookup(const char* name, const IID* moduleIid);

// An identifier in its usual form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::string FormatIid(const IID& iid);

}  // namespace vek_sandbox
