#include "ColoringModel.h"

#include <algorithm>

#include "ModelCoverage.h"
#include "PaletteModel.h"

namespace vek_model {

namespace {
bool Holds(const std::vector<int>& items, int item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}
}  // namespace

ColoringModel::Record* ColoringModel::First(int window) {
  for (Record& r : records_)
    if (r.window == window) return &r;
  return nullptr;
}

void ColoringModel::Register(int window) {
  if (!manager_) {
    Reached(Reach::RegisterMakesManager);
    manager_ = true;
    if (flag_) Reached(Reach::FlagDownByNewManager);
    flag_ = false;  // a new manager clears the flag
  } else {
    Reached(Reach::RegisterWithManager);
  }
  ++registered_;
  records_.emplace_back(window);
}

void ColoringModel::Unregister(int window) {
  if (manager_) {
    const Record* r = First(window);
    Reached(!r ? Reach::UnregisterUnknown : r->active ? Reach::UnregisterColoured : Reach::UnregisterPlain);
    TakeOff(window);  // without redraws
    auto it = std::find_if(records_.begin(), records_.end(), [&](const Record& each) { return each.window == window; });
    if (it != records_.end()) records_.erase(it);
    if (records_.empty()) {
      if (palette_) Reached(Reach::UnregisterReleasesPalette);
      palette_ = false;
    }
  } else {
    Reached(Reach::UnregisterWithoutManager);
  }
  if (--registered_ <= 0) {
    if (manager_) Reached(Reach::UnregisterDeletesManager);
    manager_ = false;
  }
}

std::vector<int> ColoringModel::TakeOff(int window) {
  Record* r = First(window);
  if (!r || !r->active) return {};
  if (--activations_ <= 0) {
    Reached(Reach::CountDownToZero);
    if (flag_) Reached(Reach::FlagDownByTakeOff);
    flag_ = false;
  } else {
    Reached(Reach::CountDownStaysPositive);
  }
  std::vector<int> indexed;
  for (const auto& entry : r->index) indexed.push_back(entry.first);
  Record plain(r->window);                      // index and positions go
  plain.containers = std::move(r->containers);  // a reset leaves the containers
  *r = std::move(plain);
  return indexed;
}

std::vector<int> ColoringModel::Set(int window, const std::vector<int>* handedOut, const std::vector<int>* objects,
                                    const std::vector<int>& red, const std::vector<int>& green,
                                    const std::vector<int>& blue, const std::vector<int>& transparency) {
  TransientManager();
  if (!objects || objects->empty()) {
    Reached(objects ? Reach::SetEmptyList : Reach::SetNullList);
    return {};
  }
  if (!palette_) Reached(Reach::SetBuildsPalette);
  palette_ = true;
  Record* r = window == kNull ? nullptr : First(window);
  if (!r) {
    Reached(Reach::SetUnregisteredWindow);
    return {};
  }
  Reached(r->active ? Reach::SetRecolours : Reach::SetColours);
  ++activations_;
  Reached(Reach::CountUp);
  Reached(Reach::FlagUpBySet);
  flag_ = true;
  if (handedOut)
    r->containers = *handedOut;
  else
    Reached(Reach::SetAccessRefused);
  r->active = true;
  r->red = red;
  r->green = green;
  r->blue = blue;
  r->transparency = transparency;
  r->index.clear();
  r->positions.clear();
  std::vector<int> indexed;
  for (std::size_t i = 0; i < objects->size(); ++i) {
    int object = (*objects)[i];
    // A null object is not indexed; one listed again keeps its first position.
    if (object == kNull || !r->positions.emplace(object, static_cast<int>(i) + 1).second) {
      Reached(object == kNull ? Reach::SetNullObject : Reach::SetRepeatedObject);
      continue;
    }
    r->index.emplace_back(object, static_cast<int>(i) + 1);
    indexed.push_back(object);
  }
  return indexed;
}

void ColoringModel::TransientManager() {
  if (flag_) Reached(Reach::FlagDownByTransientManager);
  flag_ = false;
}

std::vector<int> ColoringModel::Reset(int window) {
  TransientManager();
  const Record* r = window == kNull ? nullptr : First(window);
  Reached(r && r->active ? Reach::ResetColoured : Reach::ResetPlain);
  return TakeOff(window);
}

ColoringModel::Choice ColoringModel::ColorChoice(int container, const std::vector<int>& candidates) const {
  Choice choice;
  auto none = [&](Reach why) {
    Reached(why);
    return choice;
  };
  if (!manager_) return none(Reach::IconNoManager);
  if (container == kNull) return none(Reach::IconNoContainer);
  for (const Record& r : records_)
    if (Holds(r.containers, container)) {
      choice.record = &r;
      break;
    }
  const Record* record = choice.record;
  if (!flag_) return none(Reach::IconFlagOff);
  if (candidates.empty()) return none(Reach::IconNoCandidates);
  if (!record) return none(Reach::IconContainerInNoRecord);
  if (!record->active) return none(Reach::IconRecordPlain);
  if (record->red.empty() || record->green.empty() || record->blue.empty()) return none(Reach::IconArrayEmpty);
  for (int candidate : candidates) {
    if (candidate == kNull) continue;
    auto found = record->positions.find(candidate);
    if (found == record->positions.end()) continue;
    const int position = found->second;
    auto reaches = [&](const std::vector<int>& v) { return static_cast<int>(v.size()) >= position; };
    if (!reaches(record->red) || !reaches(record->green) || !reaches(record->blue))
      return none(Reach::IconPositionBeyondArrays);
    choice.object = candidate;
    choice.position = position;
    Reached(Reach::IconColour);
    return choice;
  }
  return none(Reach::IconNoCandidateColoured);
}

std::optional<std::string> ColoringModel::ColorIcon(int container, const std::vector<int>& candidates) const {
  return ColorIcon(container, candidates, kNull);
}

std::optional<std::string> ColoringModel::ColorIcon(int container, const std::vector<int>& candidates,
                                                    int nodeWindow) const {
  const Choice choice = ColorChoice(container, candidates);
  if (choice.position == 0) return std::nullopt;
  if (nodeWindow != kNull && choice.record->window != nodeWindow) Reached(Reach::IconViaOtherWindowsRecord);
  auto at = static_cast<std::size_t>(choice.position - 1);
  return NearestIconName(choice.record->red[at], choice.record->green[at], choice.record->blue[at]);
}

int ColoringModel::ObjectReferences(int object) const {
  int n = 0;
  for (const Record& r : records_) n += r.positions.count(object) ? 1 : 0;
  return n;
}

int ColoringModel::ContainerReferences(int container) const {
  int n = 0;
  for (const Record& r : records_)
    n += static_cast<int>(std::count(r.containers.begin(), r.containers.end(), container));
  return n;
}

}  // namespace vek_model
