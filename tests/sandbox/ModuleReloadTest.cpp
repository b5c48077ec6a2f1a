// The host's side of a reload (ModuleReloader) and a lookup by name through
// the dictionary (DescribeLookup): on a plain library, which an unload lets
// go, and on the module, which stays resident with its state and runs no
// load step again; and the unload probe, which plays a real unload of the
// module's file in a fresh process.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "DictionaryLookup.h"
#include "ModuleReloader.h"
#include "ModuleSteps.h"
#include "ProbeProcess.h"
#include "VEKCompassNavigatorMarker.h"
#include "VEKHostTesting.h"
#include "VEKIGraphContainerAccess.h"
#include "VEKObjectModel.h"

namespace vek_sandbox {
namespace {

int* ProbeLoads(const ModuleReloader& reloader) { return static_cast<int*>(reloader.Find("VEKReloadProbeLoads")); }

// The reload closes the host's handle for real: a library that nothing else
// holds is unloaded and comes back afresh (its data as at load, its
// initialiser run once more for the new image).
TEST(ModuleReload, APlainLibraryIsUnloadedAndLoadedAfresh) {
  ModuleReloader reloader;
  std::string error;
  ASSERT_TRUE(reloader.Open(VEK_RELOAD_PROBE, error)) << error;
  ASSERT_NE(ProbeLoads(reloader), nullptr);
  EXPECT_EQ(*ProbeLoads(reloader), 1);
  *ProbeLoads(reloader) = 7;
  for (int cycle = 1; cycle <= 3; ++cycle) {
    const ReloadOutcome outcome = reloader.Reload();
    ASSERT_TRUE(outcome.closed && outcome.opened) << outcome.error;
    ASSERT_NE(ProbeLoads(reloader), nullptr);
    EXPECT_EQ(*ProbeLoads(reloader), 1) << "cycle " << cycle << ": the image was not unloaded";
    *ProbeLoads(reloader) = 7;
  }
}

TEST(ModuleReload, AFileThatCannotBeOpenedAgainIsReported) {
  ModuleReloader reloader;
  std::string error;
  EXPECT_FALSE(reloader.Open("no-such-library-here.so", error));
  EXPECT_FALSE(error.empty());
  const ReloadOutcome outcome = reloader.Reload();
  EXPECT_FALSE(outcome.closed);
  EXPECT_EQ(outcome.error, "the host holds no handle on it");
}

// The module is found by the file holding its identifier, closed and opened
// again: it stays resident, so no load step runs again (the dictionary log is
// as it was), and the dictionary's entry still names the module's identifier.
TEST(ModuleReload, TheModuleStaysResidentAndItsLoadRunsOnce) {
  // (A function's address: the program may hold a copy of the module's data.)
  const void* marker = reinterpret_cast<const void*>(&MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator);
  const std::string path = ModuleReloader::FileHolding(marker);
  ASSERT_FALSE(path.empty());
  ModuleReloader reloader;
  std::string error;
  ASSERT_TRUE(reloader.Open(path, error)) << error;
  const std::size_t calls = VEKHostTesting::DictionaryCalls().size();
  VEKMetaClass* meta = VEKIGraphContainerAccess::MetaObject();
  for (int cycle = 1; cycle <= 3; ++cycle) {
    const ReloadOutcome outcome = reloader.Reload();
    ASSERT_TRUE(outcome.closed && outcome.opened) << outcome.error;
    EXPECT_EQ(reloader.Find("MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator"), marker);
    EXPECT_EQ(VEKHostTesting::DictionaryCalls().size(), calls);
    EXPECT_EQ(VEKIGraphContainerAccess::MetaObject(), meta);
    EXPECT_EQ(DescribeLookup("VEKIGraphContainerAccess", &IID_VEKIGraphContainerAccess),
              "VEKIGraphContainerAccess: {03C7AB86-4FEA-4C94-B886-BC95E5A1E4D2}, the module's "
              "IID_VEKIGraphContainerAccess; metaclass VEKIGraphContainerAccess of VEKCompassNavigator");
  }
}

std::string ModuleFile() {
  return ModuleReloader::FileHolding(reinterpret_cast<const void*>(&MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator));
}

constexpr const char* kStays =
    "the module stays loaded after an unload; VEKIGraphContainerAccess is found by name after it";

// The session's step: the module's own file found, closed and opened, told
// in the transcript's words, then the unload probe's words; a host without
// a probe program says so.
TEST(ModuleReload, TheSessionsReloadStepTellsWhatStaysHereAndInAFreshProcess) {
  ModuleSteps steps;
  const std::size_t calls = VEKHostTesting::DictionaryCalls().size();
  ModuleSteps::SetProbeProgram("");
  EXPECT_EQ(steps.Reload(), std::string(ModuleSteps::QuietReload()) +
                                "; in a fresh process: not probed, this host has no probe program");
  ModuleSteps::SetProbeProgram(VEK_SANDBOX_PROGRAM);
  EXPECT_EQ(steps.Reload(), std::string(ModuleSteps::QuietReload()) + "; in a fresh process: " + kStays);
  ModuleSteps::SetProbeProgram("");
  EXPECT_EQ(VEKHostTesting::DictionaryCalls().size(), calls);
}

// In a fresh process a plain unload leaves the module, which made itself
// resident, and its interface is found by name; a module that forgot to is
// unmapped, and the lookup crashes the probe, which its parent tells.
TEST(ModuleReload, TheUnloadProbeTellsWhetherTheModuleStays) {
  EXPECT_EQ(ProbeUnload(VEK_SANDBOX_PROGRAM, ModuleFile()), kStays);
#if defined(_WIN32)
  const char* crash = "exception 0xC0000005";
#else
  const char* crash = "SIGSEGV";
#endif
  EXPECT_EQ(ProbeUnload(VEK_SANDBOX_PROGRAM, VEK_NOT_RESIDENT_MODULE),
            std::string("the module was unmapped by an unload; the probe crashed (") + crash +
                ") looking VEKIGraphContainerAccess up after it");
  EXPECT_EQ(ProbeUnload(VEK_SANDBOX_PROGRAM, "no-such-module.so").rfind("the probe could not load the module: ", 0),
            0u);
}

#if !defined(_WIN32)
// A probe that cannot run, says nothing or does not end is told as such.
TEST(ModuleReload, AProbeThatSaysNothingOrDoesNotEndIsTold) {
  EXPECT_EQ(ProbeUnload("/no/such/program", ModuleFile()), "the probe ended with status 127 and said nothing");
  const std::string script = ::testing::TempDir() + "vek-probe-stand-in.sh";
  for (const auto& [body, told] :
       {std::pair<const char*, const char*>{"exit 3", "the probe ended with status 3 and said nothing"},
        {"exec sleep 10", "the probe did not end within 0.2 s"},
        {"printf 'the module was unmapped by an unload; '; kill -SEGV $$",
         "the module was unmapped by an unload; the probe crashed (SIGSEGV) looking "
         "VEKIGraphContainerAccess up after it"},
        {"kill -BUS $$", "the probe crashed (SIGBUS) before it could tell what an unload leaves"}}) {
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "#!/bin/sh\n%s\n", body);
    std::fclose(file);
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    EXPECT_EQ(ProbeUnload(script, ModuleFile(), 0.2), told) << body;
  }
  std::remove(script.c_str());
}
#endif

// A lookup reads the dictionary at every call: an entry made after a first
// lookup is found by the next one, and an identifier that is not the
// module's is not called so.
TEST(ModuleReload, ALookupReadsTheDictionaryEveryTime) {
  EXPECT_EQ(DescribeLookup("VEKILookupProbe", &IID_VEKIGraphContainerAccess),
            "VEKILookupProbe is not in the dictionary");
  static const IID probe = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  auto* meta =
      new VEKMetaClass(&probe, "VEKILookupProbe", VEKBaseUnknown::MetaObject(), nullptr, VEKTypeOfClass_Interface);
  AddDictionary(&probe, &CLSID_VEKMetaClass, "VEKILookupProbe", "MetaObject", nullptr, meta, nullptr, nullptr, 1, 0, 2,
                nullptr);
  EXPECT_EQ(DescribeLookup("VEKILookupProbe", &IID_VEKIGraphContainerAccess),
            "VEKILookupProbe: {01234567-89AB-CDEF-0123-456789ABCDEF}; metaclass VEKILookupProbe of none");
  EXPECT_EQ(DescribeLookup("VEKILookupProbe", &probe),
            "VEKILookupProbe: {01234567-89AB-CDEF-0123-456789ABCDEF}, the module's IID_VEKILookupProbe; metaclass "
            "VEKILookupProbe of none");
}

}  // namespace
}  // namespace vek_sandbox
