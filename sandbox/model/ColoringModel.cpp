#include "ColoringModel.h"

#include <algorithm>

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
    manager_ = true;
    flag_ = false;  // a new manager clears the flag
  }
  ++registered_;
  records_.emplace_back(window);
}

void ColoringModel::Unregister(int window) {
  if (manager_) {
    TakeOff(window);  // without redraws
    auto it = std::find_if(records_.begin(), records_.end(), [&](const Record& r) { return r.window == window; });
    if (it != records_.end()) records_.erase(it);
    if (records_.empty()) palette_ = false;
  }
  if (--registered_ <= 0) manager_ = false;
}

std::vector<int> ColoringModel::TakeOff(int window) {
  Record* r = First(window);
  if (!r || !r->active) return {};
  if (--activations_ <= 0) flag_ = false;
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
  flag_ = false;  // the adapter's transient manager
  if (!objects || objects->empty()) return {};
  palette_ = true;
  Record* r = window == kNull ? nullptr : First(window);
  if (!r) return {};
  ++activations_;
  flag_ = true;
  if (handedOut) r->containers = *handedOut;
  r->active = true;
  r->red = std::move(red);
  r->green = std::move(green);
  r->blue = std::move(blue);
  r->transparency = std::move(transparency);
  // A null object is not indexed; one listed again keeps its first position.
  r->byObject.clear();
  for (std::size_t i = 0; i < objects->size(); ++i)
    if ((*objects)[i] != kNull) r->byObject.emplace_back((*objects)[i], static_cast<int>(i) + 1);
  std::sort(r->byObject.begin(), r->byObject.end());
  r->byObject.erase(std::unique(r->byObject.begin(), r->byObject.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    r->byObject.end());
  r->byObject.shrink_to_fit();
  r->index = r->byObject;
  std::sort(r->index.begin(), r->index.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<int> indexed;
  indexed.reserve(r->index.size());
  for (const auto& entry : r->index) indexed.push_back(entry.first);
  return indexed;
}

std::vector<int> ColoringModel::Reset(int window) {
  flag_ = false;  // the adapter's transient manager
  return TakeOff(window);
}

ColoringModel::Choice ColoringModel::ColorChoice(int container, const std::vector<int>& candidates) const {
  Choice choice;
  if (!manager_ || container == kNull) return choice;
  for (const Record& r : records_)
    if (Holds(r.containers, container)) {
      choice.record = &r;
      break;
    }
  const Record* record = choice.record;
  if (!flag_ || candidates.empty() || !record || !record->active) return choice;
  if (record->red.empty() || record->green.empty() || record->blue.empty()) return choice;
  for (int candidate : candidates) {
    if (candidate == kNull) continue;
    const int position = record->PositionOf(candidate);
    if (position == 0) continue;
    auto reaches = [&](const std::vector<int>& v) { return static_cast<int>(v.size()) >= position; };
    if (!reaches(record->red) || !reaches(record->green) || !reaches(record->blue)) return choice;
    choice.object = candidate;
    choice.position = position;
    return choice;
  }
  return choice;
}

std::optional<std::string> ColoringModel::ColorIcon(int container, const std::vector<int>& candidates) const {
  const Choice choice = ColorChoice(container, candidates);
  if (choice.position == 0) return std::nullopt;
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
