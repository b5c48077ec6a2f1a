#include "UnloadProbe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ModuleLoader.h"
#include "VEKHostComponents.h"
#include "VEKObjectModel.h"

namespace vek_sandbox {

namespace {
constexpr const char* kInterface = "VEKIGraphContainerAccess";

// Written at once: a crash that follows loses nothing said before it.
void Say(const std::string& words) {
  std::fwrite(words.data(), 1, words.size(), stdout);
  std::fflush(stdout);
}

[[noreturn]] void End(int status) {
  std::fflush(stdout);
  // No exit handlers, no static destructions: the probe's outcome is the
  // unload's alone.
  std::_Exit(status);
}

// What a lookup by name finds after the unload, given the identifier the
// entry held while the module was loaded.
bool Lookup(const IID& atLoad, std::string& words) {
  const IID* found = VEKDictionary::FindInterfaceId(kInterface);
  if (!found) {
    words = std::string(kInterface) + " is not in the dictionary after it";
    return false;
  }
  if (!(*found == atLoad)) {
    words = "the dictionary's " + std::string(kInterface) + " holds another identifier after it";
    return false;
  }
  const VEKMetaClass* meta = VEKDictionary::FindInterface(*found);
  const char* name = meta ? meta->GetName() : nullptr;
  if (!name || std::strcmp(name, kInterface) != 0) {
    words = "the dictionary's " + std::string(kInterface) + " has no metaclass of that name after it";
    return false;
  }
  words = std::string(kInterface) + " is found by name after it";
  return true;
}
}  // namespace

void RunUnloadProbe(const std::string& path) {
  std::string why;
  void* module = OpenUnpinned(path, why);
  if (!module) {
    Say("the probe could not load the module: " + why + "\n");
    End(1);
  }
  const IID* entry = VEKDictionary::FindInterfaceId(kInterface);
  if (!entry) {
    Say("the module made no " + std::string(kInterface) + " entry in the dictionary at its load\n");
    End(1);
  }
  const IID atLoad = *entry;
  if (!CloseLibrary(module, why)) {
    Say("the probe could not unload the module: " + why + "\n");
    End(1);
  }
  const bool stays = IsLoaded(path);
  Say(stays ? "the module stays loaded after an unload; " : "the module was unmapped by an unload; ");
  // A module that is gone crashes the lookup: the parent sees the signal
  // (or the exception's code), not a sanitizer's report.
  LetCrashesEndTheProcess();
  std::string words;
  const bool found = Lookup(atLoad, words);
  Say(words + "\n");
  End(stays && found ? 0 : 1);
}

}  // namespace vek_sandbox
