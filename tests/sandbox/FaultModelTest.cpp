// What the models still say while the module's allocations fail or after a
// host call raised: which displays are allowed whatever failed, and when the
// colouring and the cache are certain again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FaultModel.h"

namespace vek_model {
namespace {

TEST(FaultModelTest, ADisplayShowsItsDefaultIconOrAColourIconWhateverFailed) {
  const std::string reset = "ResetNodePixmaps", secondary = "SetNodeSecondaryPixmap(I_Part,0,0,1)";
  struct Case {
    std::vector<std::string> calls;
    bool cutShort, allowed;
  };
  const Case cases[] = {
      {{reset, "SetNodePixmap(I_Part)"}, false, true},
      {{reset, "SetNodePixmap(I_Color_255_000_000_000)", secondary}, false, true},
      // Not a colour of the palette, or no secondary icon.
      {{reset, "SetNodePixmap(I_Color_254_000_000_000)", secondary}, false, false},
      {{reset, "SetNodePixmap(I_Color_255_000_000_000)"}, false, false},
      {{reset, "SetNodePixmap(I_Color_255_000_000_000)"}, true, true},
      // The secondary icon of another name, the default icon twice, no reset.
      {{reset, "SetNodePixmap(I_Color_255_000_000_000)", "SetNodeSecondaryPixmap(I_Other,0,0,1)"}, true, false},
      {{reset, "SetNodePixmap(I_Part)", secondary}, true, false},
      {{"SetNodePixmap(I_Part)"}, true, false},
      // Only a raise ends a display early.
      {{reset}, false, false},
      {{reset}, true, true},
      {{}, true, true},
      {{}, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FaultModel::DisplayAllowed(c.calls, "I_Part", "I_Part", c.cutShort), c.allowed)
        << testing::PrintToString(c.calls) << (c.cutShort ? " cut short" : "");
}

TEST(FaultModelTest, TheColouringIsCertainAgainOnceBothRegistriesAreEmpty) {
  FaultModel f;
  // Disturbed while a manager lived: uncertain until the last record goes.
  f.ColoringDisturbed();
  EXPECT_TRUE(f.ColoringLoose());
  f.UnregisterPlayed({true, true}, true, true, false);  // a record is left
  EXPECT_TRUE(f.ColoringLoose());
  f.UnregisterPlayed({true, true}, false, true, true);  // disturbed itself
  EXPECT_TRUE(f.ColoringLoose());
  f.UnregisterPlayed({true, true}, false, false, false);
  EXPECT_FALSE(f.ColoringLoose());
  EXPECT_TRUE(f.ActivationsLoose());  // for good
  EXPECT_FALSE(f.FlagLoose());
  f.ColouringTakenOffByUnregister();
  EXPECT_TRUE(f.FlagLoose());
  f.FlagDecided();
  EXPECT_FALSE(f.FlagLoose());
  EXPECT_FALSE(f.MayKeepRecords());

  // A registration that may not have made the manager: an unregistration
  // then proves nothing until a registration makes it for sure.
  FaultModel g;
  g.RegisterPlayed({false, false}, true);
  g.RegisterPlayed({true, true}, true);
  g.UnregisterPlayed({true, true}, false, true, false);
  EXPECT_TRUE(g.ColoringLoose());
  // Nor when that unregistration deletes the models' manager: the module's
  // palette, if it had no manager, is still the one built without memory.
  g.UnregisterPlayed({true, true}, false, false, false);
  EXPECT_TRUE(g.ColoringLoose());
  // Nor after a registration that makes it for sure: a registration that
  // raised may have counted nothing, so that the module's count stays below
  // the models' and its manager may go where theirs stays, leaving records
  // the models let go, for the rest of the session.
  g.RegisterPlayed({true, false}, false);
  g.UnregisterPlayed({true, true}, false, false, false);
  EXPECT_TRUE(g.ColoringLoose());
  EXPECT_TRUE(g.MayKeepRecords());

  // So too with a manager in place before the disturbed registration.
  FaultModel k;
  k.RegisterPlayed({true, true}, true);
  EXPECT_TRUE(k.MayKeepRecords());
  k.UnregisterPlayed({true, true}, false, false, false);
  EXPECT_TRUE(k.ColoringLoose());

  // Without a manager but with records kept: the module may keep what the
  // models let go, for the rest of the session.
  FaultModel h;
  h.RegisterPlayed({false, true}, true);
  EXPECT_TRUE(h.MayKeepRecords());
  h.RegisterPlayed({true, true}, false);
  h.UnregisterPlayed({true, true}, false, false, false);
  EXPECT_TRUE(h.ColoringLoose());
}

TEST(FaultModelTest, AnUncertainRecordReadsAsARecordOrAMiss) {
  const std::optional<std::string> none, yes = "true", no = "false", alice = "alice";
  const long failure = static_cast<int>(0x80004005u);
  EXPECT_TRUE(FaultModel::ReadAllowed(failure, none, none));
  EXPECT_TRUE(FaultModel::ReadAllowed(0, no, none));
  EXPECT_TRUE(FaultModel::ReadAllowed(0, yes, alice));
  EXPECT_FALSE(FaultModel::ReadAllowed(failure, no, none));  // a failure writes nothing
  EXPECT_FALSE(FaultModel::ReadAllowed(0, no, alice));
  EXPECT_FALSE(FaultModel::ReadAllowed(0, none, none));
  EXPECT_FALSE(FaultModel::ReadAllowed(1, no, none));
}

TEST(FaultModelTest, ACacheRecordIsCertainAgainWhenWrittenOrAtExit) {
  FaultModel f;
  f.CacheWritten({"plm:A", "plm:B"}, true, true);
  EXPECT_TRUE(f.CacheLoose("plm:A"));
  EXPECT_FALSE(f.CacheLoose("plm:C"));
  f.CacheWritten({"plm:A"}, true, false);
  EXPECT_FALSE(f.CacheLoose("plm:A"));
  EXPECT_TRUE(f.CacheLoose("plm:B"));
  // Without a table before, every record is uncertain, until the exit.
  f.CacheWritten({"plm:C"}, false, true);
  EXPECT_TRUE(f.TableLoose());
  f.CacheWritten({"plm:B"}, true, false);
  EXPECT_TRUE(f.CacheLoose("plm:B"));
  f.CacheEmptied();
  EXPECT_FALSE(f.AnyCacheLoose());
}

}  // namespace
}  // namespace vek_model
