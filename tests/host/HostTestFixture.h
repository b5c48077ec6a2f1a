// Every host test starts from a reset frame and proves that it gave back every
// component it made.
#pragma once

#include <gtest/gtest.h>

#include "VEKHostTesting.h"

class HostTest : public ::testing::Test {
protected:
  void SetUp() override {
    VEKHostTesting::ResetFrame();
    live_ = VEKHostTesting::LiveComponents();
  }
  void TearDown() override {
    VEKHostTesting::FailComponentAllocation(0);
    VEKHostTesting::ResetFrame();
    EXPECT_EQ(VEKHostTesting::LiveComponents(), live_);
  }
  long Live() const { return VEKHostTesting::LiveComponents() - live_; }

  long live_ = 0;
};
