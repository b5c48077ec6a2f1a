#include "HostFaultCheck.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "VEKHostTesting.h"

std::vector<std::string> TakeHostFaults() {
  std::vector<std::string> faults = VEKHostTesting::HostFaults();
  VEKHostTesting::ClearHostFaults();
  return faults;
}

namespace {

// Runs after the test's TearDown and before the result is printed (listeners
// hear the end of a test in the reverse order of their appending).
class HostFaultListener : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (VEKHostTesting::HostFaults().empty()) return;
    std::string listed;
    for (const std::string& fault : TakeHostFaults()) listed += "\n  " + fault;
    ADD_FAILURE() << "the host logged faults:" << listed;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new HostFaultListener);
  const int result = RUN_ALL_TESTS();
  if (!VEKHostTesting::HostFaults().empty()) {
    std::fprintf(stderr, "the host logged %zu fault(s) outside any test\n", VEKHostTesting::HostFaults().size());
    return 1;
  }
  return result;
}
