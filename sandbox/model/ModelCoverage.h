// What the models count as they are stepped: each transition and outcome
// class a command can take them through (each command kind by outcome, each
// purge state, each cache path, each palette case, each flag and count
// transition). The counts are process-wide and plain: a validator plays a
// session in a child process and hands its counts back to the run.
#pragma once

#include <cstdint>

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
void Reached(Reach reach);
// The counts of this process, by Reach.
std::uint64_t* ReachCounts();

}  // namespace vek_model
