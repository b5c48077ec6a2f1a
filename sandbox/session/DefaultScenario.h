// The built-in session played when no script is given (sandbox/scenarios/default.vek).
#pragma once

namespace vek_sandbox {
const char* DefaultScenario();
}
