// What the models can still say while the module's own allocations fail or
// after a host call raised inside a module call: which of their statements
// no longer hold, what must hold whatever failed, and from when on they say
// everything again.
//
// A command is disturbed when it played while the module's allocations
// were armed to fail, or with a host call armed to raise. What it leaves in
// the module is then one of several outcomes that the host cannot tell
// apart (a record, a manager, a cache record or the cache's table that
// could not be allocated; a palette with empty positions; a call cut short
// by a raise). The model marks what became uncertain:
//  - the colouring, as a whole, from a disturbed command of the colouring
//    (register, unregister, color, reset, and a draw or display that
//    raised). While it is uncertain, a display may show the node's default
//    icon or a colour icon of the palette (a raise may cut it short after
//    the reset), the flag, the redraws and the references on coloured
//    objects and containers are not compared. It is certain again after an
//    undisturbed unregistration that leaves the models without a record
//    while the module surely had its manager: the module's records are
//    always among the models' (what could not be allocated is missing, never
//    more), so its registry is empty too and the palette, complete or not,
//    is released with it. The activation count may stay apart for good (a
//    colouring that failed as a whole did not count): while it may, the
//    flag is not compared after an unregistration that takes a colouring off.
//  - a cache record, for each component a disturbed write or notification
//    named (the record may be the old one, the new one, the new one without
//    its user, or none), and the cache's table when it did not exist before
//    such a command. An uncertain record reads as 0 or E_FAIL, with outputs
//    as the cache may write them; its references are not compared. A later
//    undisturbed write of the component, once the table is certain, makes it
//    certain again; the host's exit empties the cache and makes it all
//    certain.
// A disturbed register made while the models had no manager but kept
// records can leave the module with records the models let go: then the
// components left alive at the end are not compared.
//
// The results of the module's calls are checked whatever was disturbed:
// the adapter returns 0 always; a cache write 0 or E_FAIL; a read E_FAIL
// or 0 with a status "true" or "false".
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vek_model {

class FaultModel {
public:
  // The colouring, around one command. Before: what the models held before
  // the command; disturbed: the command played while allocations could fail
  // or a host call could raise.
  struct ColoringBefore {
    bool manager = false;
    bool records = false;  // the registry held a record
  };
  void RegisterPlayed(const ColoringBefore& before, bool disturbed);
  // An unregistration; after: whether the models hold a record and a manager now.
  void UnregisterPlayed(const ColoringBefore& before, bool recordsAfter, bool managerAfter, bool disturbed);
  // A colouring or reset (disturbed), or a draw or display that raised.
  void ColoringDisturbed();
  bool ColoringLoose() const { return coloringLoose_; }
  // Whether the activation count may differ from the models'. Then an
  // unregistration that takes a colouring off may leave the flag either
  // way, until a colouring, a reset or a new manager decides it again.
  bool ActivationsLoose() const { return activationsLoose_; }
  void ColouringTakenOffByUnregister();
  void FlagDecided();
  // Whether the flag, and with it every display, may differ from the models'.
  bool FlagLoose() const { return coloringLoose_ || flagLoose_; }
  // Whether the module may keep records the models no longer have.
  bool MayKeepRecords() const { return mayKeep_; }

  // The cache. A write or notification naming these component keys; table:
  // whether the models held the cache's table before it.
  void CacheWritten(const std::vector<std::string>& keys, bool tableBefore, bool disturbed);
  // A command that touched the cache and raised, or a purge that played
  // disturbed: the cache as a whole is uncertain, and may hold records the
  // models let go.
  void CacheDisturbed();
  // The host exited: the cache is emptied.
  void CacheEmptied();
  // The host's exit was disturbed: its clean-up may have been cut short.
  void ExitDisturbed();
  bool CacheLoose(const std::string& key) const { return tableLoose_ || looseKeys_.count(key) != 0; }
  // Whether the module may hold a record the models do not: after a raise
  // or a disturbed purge. Allocations that fail in a write only ever leave
  // a record out (the old one goes first), so until then the module holds
  // no more than the models.
  bool CacheMayKeep() const { return mayKeepCache_; }
  bool TableLoose() const { return tableLoose_; }
  bool AnyCacheLoose() const { return tableLoose_ || !looseKeys_.empty(); }

  // What a display must call whatever failed: ResetNodePixmaps, then the
  // default icon, or a colour icon of the palette and the default icon's
  // valid name as secondary (secondary: that name). cutShort: a raise may
  // have ended the display after any of these calls.
  static bool DisplayAllowed(const std::vector<std::string>& calls, const std::string& defaultIcon,
                             const std::string& secondary, bool cutShort);
  // What a read of an uncertain record may give: E_FAIL with both outputs
  // untouched, 0 with "false" and the user untouched, or 0 with "true" (and
  // the record's user).
  static bool ReadAllowed(long result, const std::optional<std::string>& status,
                          const std::optional<std::string>& user);
  // Whether name is the icon name of one of the palette's colours.
  static bool IsPaletteIconName(const std::string& name);

private:
  bool coloringLoose_ = false;
  bool managerMaybeMissing_ = false;
  bool activationsLoose_ = false;
  bool flagLoose_ = false;
  bool mayKeep_ = false;
  bool tableLoose_ = false;
  bool mayKeepCache_ = false;
  std::set<std::string> looseKeys_;
};

}  // namespace vek_model
