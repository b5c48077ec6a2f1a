/*
 * Keeps one 64-bit counter for each Reach value and pairs each value with a line of report text
 * and, where no session can get there, the reason. Models add to the counters through Reached, or
 * through Answered for a host call's result; a reader takes the array from ReachCounts and turns
 * an index into words with Describe. All of them use the integer value of Reach as the index, so
 * the description rows must follow the enumerators one for one. Those rows lie in two constant
 * arrays on either side of the palette's full scan, whose own rows are made from the reference
 * colours at run time.
 */
#include "ModelCoverage.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <string>

#include "PaletteModel.h"

namespace vek_model {

namespace {

// Both the index of the first full-scan answer and the number of rows in kBefore: 41. An
// enumerator added above PaletteFullScan needs its row at the same place in kBefore. A row too
// many does not compile, but a row too few does, and leaves a null name at the end.
constexpr int kFullScanFirst = static_cast<int>(Reach::PaletteFullScan);
// One past the last full-scan answer: 41 + 53 + 1 = 95, the index of ReadOffByEnvironment and so
// of the first row of kAfter.
constexpr int kFullScanEnd = static_cast<int>(Reach::PaletteFullScanLast) + 1;

// In the order of Reach, up to the full scan's answers.
constexpr ReachInfo kBefore[kFullScanFirst] = {
    {"register: the first registration makes the manager", nullptr},
    {"register: another registration while the manager lives", nullptr},
    {"unregister: a coloured window (its colouring taken off, no redraw)", nullptr},
    {"unregister: a plain window", nullptr},
    {"unregister: a window without a record", nullptr},
    {"unregister: the last registration deletes the manager", nullptr},
    {"unregister: the last record goes, and the palette with it", nullptr},
    {"unregister: no manager", nullptr},
    {"color: a null object list", nullptr},
    {"color: an empty object list", nullptr},
    {"color: a window without a record", nullptr},
    {"color: a plain record is coloured", nullptr},
    {"color: a coloured record is coloured again", nullptr},
    {"color: the window refuses VEKIGraphContainerAccess (containers kept)", nullptr},
    {"color: the palette is built", nullptr},
    {"color: an object listed twice keeps its first position", nullptr},
    {"color: a null object gets no entry", nullptr},
    {"reset: a plain record", nullptr},
    {"reset: a coloured record", nullptr},
    {"activation count: up", nullptr},
    {"activation count: down to zero", nullptr},
    {"activation count: down, still positive", nullptr},
    {"flag: set by a colouring", nullptr},
    {"flag: cleared as a colouring is taken off", nullptr},
    {"flag: cleared by the adapter's transient manager", nullptr},
    {"flag: cleared by a new manager", nullptr},
    {"icon: no manager", nullptr},
    {"icon: the flag is off", nullptr},
    {"icon: the node has no container", nullptr},
    {"icon: no candidate", nullptr},
    {"icon: no record holds the container", nullptr},
    {"icon: the record holding the container is plain", nullptr},
    {"icon: an array of the colouring is empty", nullptr},
    {"icon: no candidate is coloured", nullptr},
    {"icon: the candidate's position lies beyond an array", nullptr},
    {"icon: a colour icon", nullptr},
    {"icon: a colour icon through another window's record", nullptr},
    {"palette: an exact reference colour", nullptr},
    {"palette: in range, nearest", nullptr},
    {"palette: out of range", nullptr},
    {"palette: a tie, won by the lower position", nullptr},
};

// In the order of Reach, after the full scan's answers.
constexpr ReachInfo kAfter[] = {
    {"read: switched off by the environment", nullptr},
    {"read: after the exit clean-up", "nothing runs after the host's exit"},
    {"read: the first read finds the environment unset", nullptr},
    {"read: the first passing read makes the service", nullptr},
    {"read: the service is made without an event manager", nullptr},
    {"read: the service is made while the session refuses VEKIRefreshEvents", nullptr},
    {"read: a null object", nullptr},
    {"read: no table yet", nullptr},
    {"read: no record", nullptr},
    {"read: a locked record", nullptr},
    {"read: an unlocked record", nullptr},
    {"write: after the exit clean-up", "nothing runs after the host's exit"},
    {"write: refused before the first read", nullptr},
    {"write: the first write makes the table", nullptr},
    {"write: the list sizes differ", nullptr},
    {"write: records set", nullptr},
    {"write: records reset", nullptr},
    {"write: a null component is passed over", nullptr},
    {"lock/unlock: not subscribed", nullptr},
    {"lock/unlock: after the exit clean-up", "nothing runs after the host's exit"},
    {"lock/unlock: the same notification again", nullptr},
    {"lock/unlock: ListObjects fails", nullptr},
    {"lock/unlock: an empty list", nullptr},
    {"lock/unlock: a lock recorded", nullptr},
    {"lock/unlock: an unlock recorded", nullptr},
    {"refresh: not subscribed", nullptr},
    {"refresh: names no component", nullptr},
    {"refresh: records forgotten", nullptr},
    {"window notification: arms the purge", nullptr},
    {"window notification: arms it again", nullptr},
    {"window notification: no table, nothing armed", nullptr},
    {"window notification: of another layout than the service's", nullptr},
    {"transaction end: idle", nullptr},
    {"transaction end: armed, no table", "only the exit takes the table away, and with it the subscription"},
    {"transaction end: armed, the 3D space cannot be had", nullptr},
    {"purge: a record that resolves stays", nullptr},
    {"purge: a record that no longer resolves goes", nullptr},
    {"purge: a record without a PLM identity goes", nullptr},
    {"exit: the clean-up runs", nullptr},
    {"exit: no handler registered", nullptr},
    {"event manager: destroyed while the service was subscribed", nullptr},
    {"activate: no current window", nullptr},
    {"activate: the window refuses the compass behaviour", nullptr},
    {"activate: the window refuses the quadrant customisation", nullptr},
    {"activate: UpdateBehavior succeeds (0)", nullptr},
    {"activate: UpdateBehavior fails", nullptr},
    {"activate: UpdateBehavior gives a positive code", nullptr},
    {"quadrant: North", nullptr},
    {"quadrant: East", nullptr},
    {"quadrant: South", nullptr},
    {"quadrant: West", nullptr},
    {"quadrant: any other name", nullptr},
    {"refresh-compass: two separators", nullptr},
    {"refresh-compass: one separator", nullptr},
    {"refresh-compass: no separator", nullptr},
    {"refresh-compass: adjacent separators", nullptr},
    {"check-type: implemented", nullptr},
    {"check-type: not implemented", nullptr},
    {"icon-name index: made (16 slots) for a window's first cached colour", nullptr},
    {"icon-name index: grows past 16 slots (a 9th colour cached)", nullptr},
    {"icon-name index: grows to 256 slots or more (a 65th colour cached)", nullptr},
    {"icon-name index: a colour placed past its taken home slot", nullptr},
    {"icon-name index: a probe runs past the last slot to the first", nullptr},
    {"icon-name index: a lookup finds its colour past its home slot", nullptr},
    {"icon-name index: emptied by a reset", nullptr},
    {"icon-name index: emptied as its window is unregistered", nullptr},
    {"icon-name index: emptied after it grew", nullptr},
    {"registry window table: grows past 16 slots (a 5th window)", nullptr},
    {"registry window table: grows to 512 slots or more (a 65th window)", nullptr},
    {"registry window table: a window registered again, a second place under its key", nullptr},
    {"registry window table: a removal leaves another place under the key", nullptr},
    {"registry window table: a removal frees a key while 16 or more stay", nullptr},
    {"registry window table: emptied with the registry after it grew", nullptr},
    {"registry container table: grows past 16 slots (a 5th container)", nullptr},
    {"registry container table: grows to 512 slots or more (a 65th container)", nullptr},
    {"registry container table: a container under two places (two records, or listed twice)", nullptr},
    {"registry container table: a recolouring replaces a record's places", nullptr},
    {"registry container table: a removal frees a key while 16 or more stay", nullptr},
    {"registry container table: emptied with the registry after it grew", nullptr},
    {"object index: built with more than 64 entries", nullptr},
    {"object index: one of more than 64 entries replaced by a recolouring", nullptr},
    {"object index: one of more than 64 entries taken off by a reset", nullptr},
    {"object index: one of more than 64 entries taken off by an unregistration", nullptr},
    // What the host answered, by call and class of code; what it handed the
    // module that it did not make itself; what the module passed it.
    {"result: a window's VEKIGraphContainerAccess query gives E_FAIL", nullptr},
    {"result: a window's VEKIGraphContainerAccess query gives another failure", nullptr},
    {"result: a window's VEKIGraphContainerAccess query gives S_OK", nullptr},
    {"result: a window's VEKIGraphContainerAccess query gives a positive success", nullptr},
    {"result: a window's VEKIPLMCompassBehaviorMngt query gives E_FAIL", nullptr},
    {"result: a window's VEKIPLMCompassBehaviorMngt query gives another failure", nullptr},
    {"result: a window's VEKIPLMCompassBehaviorMngt query gives S_OK", nullptr},
    {"result: a window's VEKIPLMCompassBehaviorMngt query gives a positive success", nullptr},
    {"result: a window's VEKIPLMCompassQuadrantsCustomizationMngt query gives E_FAIL", nullptr},
    {"result: a window's VEKIPLMCompassQuadrantsCustomizationMngt query gives another failure", nullptr},
    {"result: a window's VEKIPLMCompassQuadrantsCustomizationMngt query gives S_OK", nullptr},
    {"result: a window's VEKIPLMCompassQuadrantsCustomizationMngt query gives a positive success", nullptr},
    {"result: a coloured object's VEKIRedrawEvent query gives E_FAIL", nullptr},
    {"result: a coloured object's VEKIRedrawEvent query gives another failure", nullptr},
    {"result: a coloured object's VEKIRedrawEvent query gives S_OK", nullptr},
    {"result: a coloured object's VEKIRedrawEvent query gives a positive success", nullptr},
    {"result: a refreshed object's VEKIPLMComponent query gives E_FAIL", nullptr},
    {"result: a refreshed object's VEKIPLMComponent query gives another failure", nullptr},
    {"result: a refreshed object's VEKIPLMComponent query gives S_OK", nullptr},
    {"result: a refreshed object's VEKIPLMComponent query gives a positive success", nullptr},
    {"result: GetEventManager as the service is made gives E_FAIL", nullptr},
    {"result: GetEventManager as the service is made gives another failure", nullptr},
    {"result: GetEventManager as the service is made gives S_OK", nullptr},
    {"result: GetEventManager as the service is made gives a positive success", nullptr},
    {"result: GetResolutionSpace at a purge gives E_FAIL", nullptr},
    {"result: GetResolutionSpace at a purge gives another failure", nullptr},
    {"result: GetResolutionSpace at a purge gives S_OK", nullptr},
    {"result: GetResolutionSpace at a purge gives a positive success", nullptr},
    {"result: Resolve at a purge gives E_FAIL", nullptr},
    {"result: Resolve at a purge gives another failure", nullptr},
    {"result: Resolve at a purge gives S_OK", nullptr},
    {"result: Resolve at a purge gives a positive success", nullptr},
    {"result: GetIdentificator of a recorded component gives E_FAIL", nullptr},
    {"result: GetIdentificator of a recorded component gives another failure", nullptr},
    {"result: GetIdentificator of a recorded component gives S_OK", nullptr},
    {"result: GetIdentificator of a recorded component gives a positive success", nullptr},
    {"result: ListObjects of a lock/unlock notification gives E_FAIL", nullptr},
    {"result: ListObjects of a lock/unlock notification gives another failure", nullptr},
    {"result: ListObjects of a lock/unlock notification gives S_OK", nullptr},
    {"result: ListObjects of a lock/unlock notification gives a positive success", nullptr},
    {"result: UpdateBehavior of an activation gives E_FAIL", nullptr},
    {"result: UpdateBehavior of an activation gives another failure", nullptr},
    {"result: UpdateBehavior of an activation gives S_OK", nullptr},
    {"result: UpdateBehavior of an activation gives a positive success", nullptr},
    {"result: GetResolutionSpace fails and hands out a space all the same", nullptr},
    {"lock/unlock: a notification of a derived class is remembered, not recorded", nullptr},
    {"host service: the host makes and destroys one beside the module's", nullptr},
    {"host service: the host makes and destroys one before the module made its own", nullptr},
    {"metaclass: the service's metaclass asked for, with its arguments", nullptr},
    {"command: a service constructed, with its parent and name", nullptr},
    {"component: placed far apart (its address shares its low 32 bits with the other far ones)", nullptr},
    {"reload: the module unloaded and loaded again, resident, nothing changed", nullptr},
    {"lookup: the declared interface found by name in the dictionary", nullptr},
    {"memory: an allocation of the module failed during a command", nullptr},
    {"raise: a host call raised inside a call into the module", nullptr},
    {"fault: the colouring is uncertain from a disturbed command", nullptr},
    {"fault: a registration may have left the module without its manager", nullptr},
    {"fault: the activation count may differ from the models'", nullptr},
    {"fault: the colouring is certain again (both registries empty)", nullptr},
    {"fault: an uncertain display shows the default icon", nullptr},
    {"fault: an uncertain display shows a colour icon", nullptr},
    {"fault: a raise cut a display short", nullptr},
    {"fault: a cache record is uncertain", nullptr},
    {"fault: the cache's table is uncertain", nullptr},
    {"fault: the cache is certain again", nullptr},
};

// kAfter takes its size from its rows, so this is what ties it to the enum: 243 values less the 95
// up to the end of the full scan make 148 rows. Only the number is compared; two rows in the wrong
// order still compile and put the wrong words to a count. A new HostCallKind widens the span from
// ResultsFirst to ResultsLast by kCodeClasses, so it needs four rows together, in the order of
// CodeClass, at the call's own place among the others.
static_assert(std::size(kAfter) == kReachCount - kFullScanEnd, "a description for every Reach, in its order");

// Shared by the rows that FullScanReachable turns down, positions 15 and 44. It rests on a search
// over the present reference colours, so a change to them calls for that search again.
constexpr const char* kFullScanUnreachable =
    "no colour with a channel out of range is nearest to it: its region lies inside 0..255 (checked over every "
    "colour of -64..320 with a channel out of range)";

// Holds the finished rows together with the strings that the full-scan rows point into. Those rows
// keep bare pointers from c_str(), so a Table must stay where it was built: the rows of a copy
// would still point into the first one's strings. The other rows point to string literals, which
// last as long as the program.
struct Table {
  // The 54 here, the 53 in PaletteFullScanLast and kReferenceColorCount speak of the same palette
  // and must change together, since the loop that fills names runs to kReferenceColorCount without
  // a bound check.
  std::array<std::string, 54> names;
  std::array<ReachInfo, kReachCount> info;
  // Fills info in three stretches that meet without a gap: 0 to 40 from kBefore, 41 to 94 made
  // here, 95 to 242 from kAfter.
  Table() {
    for (int i = 0; i < kFullScanFirst; ++i) info[static_cast<std::size_t>(i)] = kBefore[i];
    for (int p = 0; p < kReferenceColorCount; ++p) {
      const Rgb& c = kReferenceColors[p];
      // The longest text, with a two-digit position and three-digit channels, has 79 characters
      // and fits with its terminator.
      char name[96];
      std::snprintf(name, sizeof name, "palette: a full scan (a channel out of range) answers position %d (%d,%d,%d)",
                    p + 1, c.r, c.g, c.b);
      // Set before its c_str() is taken below and not touched again, since a later assignment
      // could move the characters and leave the row's pointer dangling.
      names[static_cast<std::size_t>(p)] = name;
      // Index 41 + p is also what FullScanAnswer(p) gives, so the count from NearestReference and
      // these words meet in one slot. For p = 14 that is slot 55, worded as position 15 and given
      // the reason.
      info[static_cast<std::size_t>(kFullScanFirst) + static_cast<std::size_t>(p)] = {
          names[static_cast<std::size_t>(p)].c_str(), FullScanReachable(p) ? nullptr : kFullScanUnreachable};
    }
    // kAfter starts at its own 0, so i = 95 reads kAfter[0] and i = 242 reads kAfter[147].
    for (int i = kFullScanEnd; i < kReachCount; ++i) info[static_cast<std::size_t>(i)] = kAfter[i - kFullScanEnd];
  }
};

// Zero before any code runs, so a count made during start-up is kept. The increments are not
// atomic, so two threads must not count at the same time.
std::uint64_t g_counts[kReachCount] = {};

}  // namespace

// The index must lie in 0..kReachCount - 1, as nothing checks it. The row returned belongs to the
// static table, so a caller may hold on to the reference while the program runs.
const ReachInfo& Describe(int reach) {
  // Built once, at the first call, so a process that only counts does not pay for it. It is
  // constructed in place, which keeps the pointers from info into names valid.
  static const Table table;
  return table.info[static_cast<std::size_t>(reach)];
}
void Reached(Reach reach) { ++g_counts[static_cast<int>(reach)]; }
// The count comes before the verdict, so failures are counted as well as successes. The class only
// picks the slot, while the verdict rests on the sign alone: 1 counts as a positive success and
// gives true, kNoInterface counts as another failure and gives false.
bool Answered(HostCallKind call, long code) {
  const int first = static_cast<int>(Reach::ResultsFirst);
  // Each call has kCodeClasses slots in a row, one for each class. ResultsFirst is 178, so
  // ListObjects (9) answering 1, a positive success (3), is counted at 178 + 9 * 4 + 3 = 217.
  // Reordering either enum moves these slots, and the rows of kAfter must move with them.
  ++g_counts[first + static_cast<int>(call) * kCodeClasses + static_cast<int>(ClassOf(code))];
  return Succeeded(code);
}
// Hands out the live array, not a copy: kReachCount counters that a caller can read, add to or set
// back to zero, and that later calls go on counting in.
std::uint64_t* ReachCounts() { return g_counts; }

}  // namespace vek_model
