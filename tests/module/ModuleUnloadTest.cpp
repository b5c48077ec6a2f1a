// Loads, uses, unloads and loads again the module, a hundred times in one
// process, the way a host or a plug-in validator may: through a library
// linked against it (tests/module/UnloadDriver.cpp), opened and closed
// without any flag that would keep it loaded. Between cycles the declared
// interface is looked up by name, which reads the identifier the host's
// dictionary holds.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "VEKApplicationFrame.h"
#include "VEKHostTesting.h"
#include "VEKObjectModel.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using PlayCycle = int (*)(char* icon, char* secondary, char* after, std::size_t size);

// The driver library, opened plainly and closed again: nothing here keeps it,
// or the module it brings, loaded.
class Driver {
public:
  Driver() {
#if defined(_WIN32)
    handle_ = LoadLibraryA(VEK_UNLOAD_DRIVER);
    if (handle_)
      play_ = reinterpret_cast<PlayCycle>(GetProcAddress(static_cast<HMODULE>(handle_), "VEKPlayUnloadCycle"));
#else
    handle_ = dlopen(VEK_UNLOAD_DRIVER, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = dlerror();
    if (handle_) play_ = reinterpret_cast<PlayCycle>(dlsym(handle_, "VEKPlayUnloadCycle"));
#endif
  }
  ~Driver() { Close(); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  bool Close() {
    if (!handle_) return true;
    void* handle = handle_;
    handle_ = nullptr;
#if defined(_WIN32)
    return FreeLibrary(static_cast<HMODULE>(handle)) != 0;
#else
    return dlclose(handle) == 0;
#endif
  }
  PlayCycle Play() const { return play_; }
  const std::string& Error() const { return error_; }

private:
  void* handle_ = nullptr;
  PlayCycle play_ = nullptr;
  std::string error_;
};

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
      Driver driver;
      ASSERT_NE(driver.Play(), nullptr) << driver.Error();
      char icon[64] = {}, secondary[64] = {}, after[64] = {};
      EXPECT_EQ(driver.Play()(icon, secondary, after, sizeof icon), 0);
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
