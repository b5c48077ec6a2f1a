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

// The codes drawn: the failures, then the successes, by name or number.
const std::vector<std::string>& HostAnswerCodes();

}  // namespace vek_validate
