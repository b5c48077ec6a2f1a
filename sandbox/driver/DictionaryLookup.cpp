/*
 * Puts into words what the host's dictionary holds for an interface name: its identifier, whether
 * that is the module's own object, and the metaclass and framework behind it.
 */
#include "DictionaryLookup.h"

#include <cstdio>

#include "VEKHostComponents.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

namespace vek_sandbox {

std::string FormatIid(const IID& iid) {
  // The braced form takes 38 characters, so with the terminating null it fits in 40.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(iid.Data1), static_cast<unsigned>(iid.Data2), static_cast<unsigned>(iid.Data3),
                iid.Data4[0], iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6],
                iid.Data4[7]);
  return text;
}

std::string DescribeLookup(const char* name, const IID* moduleIid) {
  const std::string wanted = name ? name : "";
  const IID* found = VEKDictionary::FindInterfaceId(wanted.c_str());
  if (!found) return wanted + " is not in the dictionary";
  std::string text = wanted + ": " + FormatIid(*found);
  // Compares addresses, not GUID values: an equal identifier stored elsewhere does not get these
  // words.
  if (found == moduleIid) text += ", the module's IID_" + wanted;
  const VEKMetaClass* meta = VEKDictionary::FindInterface(*found);
  // The framework is asked for only when there is a metaclass; a null or an empty name both end up
  // as "none" below.
  const char* framework = meta ? VEKHostTesting::GetFWname(meta) : nullptr;
  text += "; metaclass ";
  text += meta && meta->GetName() ? meta->GetName() : "none";
  text += " of ";
  text += framework && *framework ? framework : "none";
  return text;
}

}  // namespace vek_sandbox
