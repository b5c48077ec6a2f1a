// The host's side of a reload (ModuleReloader) and a lookup by name through
// the dictionary (DescribeLookup): on a plain library, which an unload lets
// go, and on the module, which stays resident with its state and runs no
// load step again.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "DictionaryLookup.h"
#include "ModuleReloader.h"
#include "ModuleSteps.h"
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

// The session's step: the module's own file found, closed and opened, and
// told in the transcript's words.
TEST(ModuleReload, TheSessionsReloadStepTellsThatNoLoadStepRanAgain) {
  ModuleSteps steps;
  const std::size_t calls = VEKHostTesting::DictionaryCalls().size();
  EXPECT_EQ(steps.Reload(), ModuleSteps::QuietReload());
  EXPECT_EQ(steps.Reload(), ModuleSteps::QuietReload());
  EXPECT_EQ(VEKHostTesting::DictionaryCalls().size(), calls);
}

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
