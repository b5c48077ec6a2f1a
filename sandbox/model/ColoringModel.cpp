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

int ColoringModel::Record::PositionOf(int object) const {
  auto it = std::lower_bound(byObject.begin(), byObject.end(), std::make_pair(object, 0));
  return it != byObject.end() && it->first == object ? it->second : 0;
}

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
  return Set(window, handedOut, objects, std::vector<int>(red), std::vector<int>(green), std::vector<int>(blue),
             std::vector<int>(transparency));
}

std::vector<int> ColoringModel::Set(int window, const std::vector<int>* handedOut, const std::vector<int>* objects,
                                    std::vector<int>&& red, std::vector<int>&& green, std::vector<int>&& blue,
                                    std::vector<int>&& transparency) {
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
  r->red = std::move(red);
  r->green = std::move(green);
  r->blue = std::move(blue);
  r->transparency = std::move(transparency);
  // A null object is not indexed; one listed again keeps its first position.
  r->byObject.clear();
  std::size_t listed = 0;
  for (std::size_t i = 0; i < objects->size(); ++i) {
    if ((*objects)[i] == kNull) {
      Reached(Reach::SetNullObject);
      continue;
    }
    ++listed;
    r->byObject.emplace_back((*objects)[i], static_cast<int>(i) + 1);
  }
  std::sort(r->byObject.begin(), r->byObject.end());
  r->byObject.erase(std::unique(r->byObject.begin(), r->byObject.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    r->byObject.end());
  if (r->byObject.size() < listed) Reached(Reach::SetRepeatedObject);
  r->byObject.shrink_to_fit();
  r->index = r->byObject;
  std::sort(r->index.begin(), r->index.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<int> indexed;
  indexed.reserve(r->index.size());
  for (const auto& entry : r->index) indexed.push_back(entry.first);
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
    const int position = record->PositionOf(candidate);
    if (position == 0) continue;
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
  for (const Record& r : records_) n += r.PositionOf(object) ? 1 : 0;
  return n;
}

int ColoringModel::ContainerReferences(int container) const {
  int n = 0;
  for (const Record& r : records_)
    n += static_cast<int>(std::count(r.containers.begin(), r.containers.end(), container));
  return n;
}

}  // namespace vek_model
