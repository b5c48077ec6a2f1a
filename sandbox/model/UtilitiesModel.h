// What the compass utilities must do to the current window's compass: the
// quadrant number of a name, the quadrant name taken out of a full
// identifier, and the calls and result of an activation.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vek_model {

// 1 North, 2 South, 3 East, 4 West, 0 anything else.
int QuadrantNumber(const std::string& name);
// The text between the first '_' and the next one; a missing separator
// takes the text from the start, or up to the end.
std::string QuadrantOfFullId(const std::string& fullId);

struct CompassWindow {
  bool exists = false;  // a current layout with a current window
  bool behavior = true, customization = true;
  long customizationRefusal = 0;  // the failure code of a refused customization query
  // What the two queries give when set (any code: a negative one refuses the
  // interface), in place of behavior, customization and customizationRefusal.
  std::optional<long> behaviorQuery, customizationQuery;
  long updateResult = 0;  // what UpdateBehavior answers
};

struct Activation {
  long result = 0;
  std::vector<std::string> calls;  // as the host's compass records them
};

Activation ActivateQuadrant(const CompassWindow& window, const std::string& quadrant, const std::string& fullId);
Activation RefreshCompass(const CompassWindow& window, const std::string& fullId);

}  // namespace vek_model
