// What the models count as they are stepped: each transition and outcome
// class a command can take them through (each command kind by outcome, each
// purge state, each cache path, each palette case, each flag and count
// transition). The counts are process-wide and plain: a validator plays a
// session in a child process and hands its counts back to the run.
#pragma once

#include <cstdint>

#include "ModelTypes.h"

namespace vek_model {

enum class Reach : int {
  // The colouring: registry, count and flag.
  RegisterMakesManager,
  RegisterWithManager,
  UnregisterColoured,
  UnregisterPlain,
  UnregisterUnknown,
  UnregisterDeletesManager,
  UnregisterReleasesPalette,
  UnregisterWithoutManager,
  SetNullList,
  SetEmptyList,
  SetUnregisteredWindow,
  SetColours,
  SetRecolours,
  SetAccessRefused,
  SetBuildsPalette,
  SetRepeatedObject,
  SetNullObject,
  ResetPlain,
  ResetColoured,
  CountUp,
  CountDownToZero,
  CountDownStaysPositive,
  FlagUpBySet,
  FlagDownByTakeOff,
  FlagDownByTransientManager,
  FlagDownByNewManager,
  // A node's icon.
  IconNoManager,
  IconFlagOff,
  IconNoContainer,
  IconNoCandidates,
  IconContainerInNoRecord,
  IconRecordPlain,
  IconArrayEmpty,
  IconNoCandidateColoured,
  IconPositionBeyondArrays,
  IconColour,
  IconViaOtherWindowsRecord,
  // The palette.
  PaletteExact,
  PaletteInRange,
  PaletteOutOfRange,
  PaletteTie,
  // The full scan (a channel out of range): the position it answers, one
  // transition for each of the 54.
  PaletteFullScan,
  PaletteFullScanLast = PaletteFullScan + 53,
  // The lock cache.
  ReadOffByEnvironment,
  ReadAfterExit,
  ReadDecidesOn,
  ReadMakesService,
  ReadMakesServiceWithoutEventManager,
  ReadMakesServiceWithoutRefreshEvents,
  ReadNull,
  ReadNoTable,
  ReadMiss,
  ReadLocked,
  ReadUnlocked,
  WriteAfterExit,
  WriteBeforeFirstRead,
  WriteMakesTable,
  WriteSizesDiffer,
  WriteSets,
  WriteResets,
  WriteSkipsNull,
  LockNotSubscribed,
  LockAfterExit,
  LockSameAgain,
  LockListFails,
  LockEmptyList,
  LockRecordsLock,
  LockRecordsUnlock,
  RefreshNotSubscribed,
  RefreshNamesNothing,
  RefreshForgets,
  WindowArmsPurge,
  WindowArmsAgain,
  WindowWithoutTable,
  WindowOfOtherLayout,
  TransactionIdle,
  TransactionNoTable,
  TransactionNoSpace,
  PurgeKeepsResolving,
  PurgeRemovesUnresolved,
  PurgeRemovesUnidentified,
  ExitCleansUp,
  ExitWithoutHandler,
  EventManagerGoneWhileSubscribed,
  // The compass utilities.
  ActivateNoWindow,
  ActivateNoBehavior,
  ActivateNoCustomization,
  ActivateUpdateSucceeds,
  ActivateUpdateFails,
  ActivateUpdatePositive,
  QuadrantNorth,
  QuadrantEast,
  QuadrantSouth,
  QuadrantWest,
  QuadrantOther,
  FullIdTwoSeparators,
  FullIdOneSeparator,
  FullIdNoSeparator,
  FullIdAdjacentSeparators,
  CheckTypeImplemented,
  CheckTypeNotImplemented,
  // The shapes of the module's tables, as far as the sandbox can know them
  // (TableShapes.h): the icon-name index of a window's cache, replicated from
  // the colours displayed; the window registry's two key tables, from the
  // keys they hold; the colouring's object index, from its entries.
  IconIndexMade,
  IconIndexGrows,
  IconIndexGrowsLarge,
  IconIndexCollision,
  IconIndexWraps,
  IconIndexProbedHit,
  IconIndexEmptiedByReset,
  IconIndexEmptiedByUnregistration,
  IconIndexEmptiedGrown,
  RegistryWindowsGrow,
  RegistryWindowsGrowLarge,
  RegistryWindowsSharedKey,
  RegistryWindowsUnlinkKeepsKey,
  RegistryWindowsUnlinkFreesKey,
  RegistryWindowsEmptiedGrown,
  RegistryContainersGrow,
  RegistryContainersGrowLarge,
  RegistryContainersSharedKey,
  RegistryContainersReplaced,
  RegistryContainersUnlinkFreesKey,
  RegistryContainersEmptiedGrown,
  ObjectIndexLarge,
  ObjectIndexLargeReplaced,
  ObjectIndexLargeTakenOffByReset,
  ObjectIndexLargeTakenOffByUnregistration,
  // What the host answered, by call and class of code (Answered), and what
  // the host handed the module that it did not make itself.
  ResultsFirst,
  ResultsLast = ResultsFirst + kHostCallKinds * kCodeClasses - 1,
  SpaceHandedOutWithFailure,
  LockDerivedClass,
  HostServiceBesideModules,
  HostServiceWithoutModules,
  MetaObjectArguments,
  ServiceConstruction,
  // The module itself: a component placed far apart, a reload (nothing
  // changes), a lookup of the declared interface by name.
  ComponentFar,
  ModuleReloaded,
  ModuleLookedUp,
  // Allocations of the module that fail, and host calls that raise.
  FaultAllocationFailed,
  FaultHostCallRaised,
  FaultColoringLoose,
  FaultManagerMaybeMissing,
  FaultActivationsLoose,
  FaultColoringCertainAgain,
  FaultDisplayDefault,
  FaultDisplayColour,
  FaultDisplayCutShort,
  FaultCacheRecordLoose,
  FaultCacheTableLoose,
  FaultCacheCertainAgain,
  Count
};

inline constexpr int kReachCount = static_cast<int>(Reach::Count);

struct ReachInfo {
  const char* name;         // one line, for the report
  const char* unreachable;  // null: a session can reach it; else why none can
};

const ReachInfo& Describe(int reach);
// The transition of a full scan that answers the 0-based palette position.
inline Reach FullScanAnswer(int position) {
  return static_cast<Reach>(static_cast<int>(Reach::PaletteFullScan) + position);
}
void Reached(Reach reach);
// Counts the class of code a host call answered the module with, and says
// what the module must make of it: true for a success (any result that is
// not negative), false for a failure.
bool Answered(HostCallKind call, long code);
// The counts of this process, by Reach.
std::uint64_t* ReachCounts();

}  // namespace vek_model
