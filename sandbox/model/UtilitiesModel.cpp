/*
 * Works out which calls an activation must make on the compass and what it must return, and marks
 * the branch taken through Reached. RefreshCompass takes the quadrant name out of the identifier
 * and hands both to ActivateQuadrant, which stops at the first refused query.
 */
#include "UtilitiesModel.h"

#include "ModelCoverage.h"
#include "ModelTypes.h"

namespace vek_model {

int QuadrantNumber(const std::string& name) {
  if (name == "North") return 1;
  if (name == "East") return 3;
  if (name == "South") return 2;
  if (name == "West") return 4;
  return 0;
}

// "a_North_b" and "x_North" both give "North", a text without '_' is returned whole, and "a__b"
// gives an empty name.
std::string QuadrantOfFullId(const std::string& fullId) {
  std::size_t first = fullId.find('_');
  std::size_t next = first == std::string::npos ? std::string::npos : fullId.find('_', first + 1);
  Reached(first == std::string::npos  ? Reach::FullIdNoSeparator
          : next == std::string::npos ? Reach::FullIdOneSeparator
          : next == first + 1         ? Reach::FullIdAdjacentSeparators
                                      : Reach::FullIdTwoSeparators);
  std::size_t start = first == std::string::npos ? 0 : first + 1;
  std::size_t second = fullId.find('_', start);
  return fullId.substr(start, second == std::string::npos ? std::string::npos : second - start);
}

Activation ActivateQuadrant(const CompassWindow& window, const std::string& quadrant, const std::string& fullId) {
  Activation a;
  if (!window.exists) {
    Reached(Reach::ActivateNoWindow);
    a.result = kFail;
    return a;
  }
  // A behaviorQuery code, when set, takes precedence over the behavior flag.
  if (!Answered(HostCallKind::BehaviorQuery, window.behaviorQuery.value_or(window.behavior ? 0 : kNoInterface))) {
    Reached(Reach::ActivateNoBehavior);
    a.result = kFail;
    return a;
  }
  const int number = QuadrantNumber(quadrant);
  // Indexed by QuadrantNumber's result, so the order must stay other, North, South, East, West.
  static constexpr Reach kQuadrants[] = {Reach::QuadrantOther, Reach::QuadrantNorth, Reach::QuadrantSouth,
                                         Reach::QuadrantEast, Reach::QuadrantWest};
  Reached(kQuadrants[number]);
  // Recorded before the customization query, so it stays in the calls even when that query fails.
  a.calls.push_back("SetActiveQuadrant(" + std::to_string(number) + ")");
  const long customization = window.customizationQuery.value_or(window.customization ? 0 : window.customizationRefusal);
  const bool answered = Answered(HostCallKind::CustomizationQuery, customization);
  // Without a set code the flag decides, not the refusal code: customization false with a refusal
  // of 0 still stops here, with result 0.
  if (window.customizationQuery ? !answered : !window.customization) {
    Reached(Reach::ActivateNoCustomization);
    a.result = customization;  // the query's own failure
    return a;
  }
  a.calls.push_back("SetQuadrantIds(\"" + quadrant + "\", \"" + fullId + "\")");
  a.calls.push_back("UpdateBehavior(0)");
  a.result = window.updateResult;
  Answered(HostCallKind::UpdateBehavior, a.result);
  Reached(a.result < 0   ? Reach::ActivateUpdateFails
          : a.result > 0 ? Reach::ActivateUpdatePositive
                         : Reach::ActivateUpdateSucceeds);
  return a;
}

Activation RefreshCompass(const CompassWindow& window, const std::string& fullId) {
  return ActivateQuadrant(window, QuadrantOfFullId(fullId), fullId);
}

}  // namespace vek_model
