#include "UtilitiesModel.h"

#include "ModelTypes.h"

namespace vek_model {

int QuadrantNumber(const std::string& name) {
  if (name == "North") return 1;
  if (name == "East") return 3;
  if (name == "South") return 2;
  if (name == "West") return 4;
  return 0;
}

std::string QuadrantOfFullId(const std::string& fullId) {
  std::size_t first = fullId.find('_');
  std::size_t start = first == std::string::npos ? 0 : first + 1;
  std::size_t second = fullId.find('_', start);
  return fullId.substr(start, second == std::string::npos ? std::string::npos : second - start);
}

Activation ActivateQuadrant(const CompassWindow& window, const std::string& quadrant, const std::string& fullId) {
  Activation a;
  if (!window.exists || !window.behavior) {
    a.result = kFail;
    return a;
  }
  a.calls.push_back("SetActiveQuadrant(" + std::to_string(QuadrantNumber(quadrant)) + ")");
  if (!window.customization) {
    a.result = window.customizationRefusal;
    return a;
  }
  a.calls.push_back("SetQuadrantIds(\"" + quadrant + "\", \"" + fullId + "\")");
  a.calls.push_back("UpdateBehavior(0)");
  a.result = window.updateResult;
  return a;
}

Activation RefreshCompass(const CompassWindow& window, const std::string& fullId) {
  return ActivateQuadrant(window, QuadrantOfFullId(fullId), fullId);
}

}  // namespace vek_model
