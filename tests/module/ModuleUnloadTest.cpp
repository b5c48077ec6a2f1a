// Loads, uses, unloads and loads again the module, a hundred times in one
// process, the way a host or a plug-in validator may: through a library
// linked against it (tests/module/UnloadDriver.cpp), opened and closed
// without any flag that would keep it loaded. Between cycles the declared
// interface is looked up by name, which reads the identifier the host's
// dictionary holds.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "PlainLibrary.h"
#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

namespace {

using PlayCycle = int (*)(char* icon, char* secondary, char* after, std::size_t size);

const IID kGraphContainerAccess = {0x03C7AB86, 0x4FEA, 0x4C94, {0xB8, 0x86, 0xBC, 0x95, 0xE5, 0xA1, 0xE4, 0xD2}};

// What the host holds, measured after each cycle.
struct HostHold {
  long heapBlocks;
  std::size_t logged;
  long live;
  bool operator==(const HostHold& other) const {
    return heapBlocks == other.heapBlocks && logged == other.logged && live == other.live;
  }
};
HostHold Measure() {
  return {VEKHostTesting::HostHeapBlocks(), VEKHostTesting::DictionaryCalls().size(), VEKHostTesting::LiveComponents()};
}

TEST(ModuleUnload, LoadUseUnloadAndReloadAHundredTimes) {
  const long liveBefore = VEKHostTesting::LiveComponents();
  const VEKBaseUnknown_var window = VEKBaseUnknown_var::Adopt(new VEKFrmWindow("probe"));
  HostHold first{};
  for (int cycle = 1; cycle <= 100; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    {
      PlainLibrary driver(VEK_UNLOAD_DRIVER);
      // A function's address comes back as an object's: converted through an integer.
      auto play = reinterpret_cast<PlayCycle>(reinterpret_cast<std::uintptr_t>(driver.Find("VEKPlayUnloadCycle")));
      ASSERT_NE(play, nullptr) << driver.Error();
      char icon[64] = {}, secondary[64] = {}, after[64] = {};
      EXPECT_EQ(play(icon, secondary, after, sizeof icon), 0);
      EXPECT_STREQ(icon, "I_Color_255_165_000_000");
      EXPECT_STREQ(secondary, "I_Part");
      EXPECT_STREQ(after, "I_Part");
      ASSERT_TRUE(driver.Close());
    }
    // A lookup by name reads the identifier the dictionary's entry holds:
    // it must still be there, and the interface found by it.
    const IID* found = VEKDictionary::FindInterfaceId("VEKIGraphContainerAccess");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(*found == kGraphContainerAccess);
    VEKBaseUnknown* answer = window->QueryInterface("VEKIGraphContainerAccess");
    EXPECT_EQ(answer, nullptr) << "no window implements the interface between cycles";
    if (answer) answer->Release();
    EXPECT_EQ(VEKHostTesting::LiveComponents() - liveBefore, 1) << "only the probe window is alive";

    // The first cycle makes what a process makes once (the interface's
    // metaclass and dictionary entry); no later one adds to what the host holds.
    if (cycle == 1)
      first = Measure();
    else
      ASSERT_TRUE(Measure() == first) << "host heap blocks " << VEKHostTesting::HostHeapBlocks()
                                      << " (after the first cycle " << first.heapBlocks << "), dictionary log "
                                      << Measure().logged << " (" << first.logged << ")";
  }
}

}  // namespace
