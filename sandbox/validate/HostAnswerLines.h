// The host's answers a generated session adds to its commands: the result
// code of every call the module reads one of (each window's and component's
// queries, GetEventManager, GetResolutionSpace with or without a space handed
// out on failure, Resolve, GetIdentificator, ListObjects, UpdateBehavior),
// drawn from failures other than E_FAIL and successes other than S_OK too;
// lock and unlock notifications of a derived class; and a lock cache service
// object the host makes and destroys itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vek_validate {

// The session with such lines put in among its own, as many lines long as
// it was (the last commands before a closing exit give way). The same
// session and seed give the same lines.
std::vector<std::string> AddHostAnswerLines(std::vector<std::string> session, std::uint64_t seed);

// In one session of 4, a `host resolve-result=CODE` (E_FAIL, another
// failure or a positive success) before the first transaction end that
// follows a cache write or a notification: the code every later purge's
// Resolve answers with. A purge resolves in few sessions, and its Resolve
// answers otherwise with S_OK but where an answer line of the others chose
// a code, so that each failure came in about 6 sessions of 5,000. Drawn
// from a stream of its own (from the session's seed) once every other line
// is in place, so that each of them stays as the seed gave it.
void AddPurgeAnswerLine(std::vector<std::string>& lines, std::uint64_t seed);

// The codes drawn: the failures, then the successes, by name or number.
const std::vector<std::string>& HostAnswerCodes();

}  // namespace vek_validate
