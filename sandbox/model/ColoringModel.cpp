/*
 * Models which colour icon a container gets as windows are registered, coloured, reset and
 * unregistered. Records are kept under rising registration numbers; byWindow_ and byContainer_
 * lead to them, and the reference counts are derived from them, so a change to a record's index or
 * containers is framed by Count with -1 before and +1 after. Set colours a window's first record
 * and raises flag_, which the windows share. ColorIcon later finds a record by container and gives
 * no icon while flag_ is down. Reached and shapes_ are told which cases occur; nothing here reads
 * an answer from them.
 */
#include "ColoringModel.h"

#include <algorithm>
#include <climits>

#include "ModelCoverage.h"
#include "PaletteModel.h"

namespace vek_model {

int ColoringModel::Record::PositionOf(int object) const {
  // byObject is sorted by object, and positions start at 1, so the pair (object, 0) sorts just
  // before the object's entry. That leaves 0 free to mean "not listed".
  auto it = std::lower_bound(byObject.begin(), byObject.end(), std::make_pair(object, 0));
  return it != byObject.end() && it->first == object ? it->second : 0;
}

ColoringModel::Registry::iterator ColoringModel::First(int window) {
  // LONG_MIN sorts before the registration numbers, so this lands on the window's lowest one: of
  // two registrations of a window, the older is found.
  auto it = byWindow_.lower_bound({window, LONG_MIN});
  return it != byWindow_.end() && it->first == window ? records_.find(it->second) : records_.end();
}

const ColoringModel::Record* ColoringModel::FirstOf(int window) const {
  auto it = byWindow_.lower_bound({window, LONG_MIN});
  return it != byWindow_.end() && it->first == window ? &records_.at(it->second) : nullptr;
}

void ColoringModel::Count(Registry::const_iterator r, int sign) {
  const long registration = r->first;
  // Works from what the record holds at the moment of the call. If index or containers changed
  // between the two calls without a matching pair, counts would stay behind for entries that are
  // gone.
  for (const auto& entry : r->second.index) objectReferences_.Add(entry.first, sign);
  for (int container : r->second.containers) {
    containerReferences_.Add(container, sign);
    if (sign > 0)
      byContainer_.insert({container, registration});
    else
      byContainer_.erase({container, registration});
  }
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
  // Numbers are not reused, so key order is registration order. Registering a window again adds a
  // second record and leaves the first alone.
  const long registration = ++registrations_;
  records_.emplace(registration, Record(window));
  byWindow_.insert({window, registration});
  shapes_.Registered(window);
}

void ColoringModel::Unregister(int window) {
  if (manager_) {
    const Record* r = FirstOf(window);
    Reached(!r ? Reach::UnregisterUnknown : r->active ? Reach::UnregisterColoured : Reach::UnregisterPlain);
    // Must run before the record is erased: it lowers activations_ and possibly flag_ for a
    // coloured window, which erasing alone would not do.
    TakeOff(window, true);  // without redraws
    if (auto it = First(window); it != records_.end()) {
      shapes_.Removed(&it->second, window, it->second.containers);
      Count(it, -1);
      byWindow_.erase({window, it->first});
      records_.erase(it);
    }
    if (records_.empty()) {
      shapes_.RegistryEmptied();
      if (palette_) Reached(Reach::UnregisterReleasesPalette);
      palette_ = false;
    }
  } else {
    Reached(Reach::UnregisterWithoutManager);
  }
  // Goes down for a window without a record too. After one Register(7), Unregister(9) brings the
  // count to 0 and drops the manager while the record of 7 remains.
  if (--registered_ <= 0) {
    if (manager_) Reached(Reach::UnregisterDeletesManager);
    manager_ = false;
  }
}

std::vector<int> ColoringModel::TakeOff(int window, bool byUnregistration) {
  const auto it = First(window);
  if (it == records_.end() || !it->second.active) return {};
  Record* r = &it->second;
  shapes_.TakenOff(r, r->index.size(), byUnregistration);
  // Set adds one on each colouring, also when it recolours, but this takes off just one. Two Sets
  // on a window followed by one TakeOff leave 1, and flag_ is not touched here.
  if (--activations_ <= 0) {
    Reached(Reach::CountDownToZero);
    if (flag_) Reached(Reach::FlagDownByTakeOff);
    flag_ = false;
  } else {
    Reached(Reach::CountDownStaysPositive);
  }
  // Copied out before the index is dropped, in the order the objects were listed.
  std::vector<int> indexed;
  for (const auto& entry : r->index) indexed.push_back(entry.first);
  Count(it, -1);
  Record plain(r->window);                      // index and positions go
  // The containers have to be moved out before the record is overwritten. Assigning in place keeps
  // its registration number, so byWindow_ still leads to it.
  plain.containers = std::move(r->containers);  // a reset leaves the containers
  *r = std::move(plain);
  Count(it, +1);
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
  // A null handedOut becomes a refused access query, which makes the main overload keep the
  // record's old containers.
  return Set(window, Access{handedOut ? 0 : kNoInterface, handedOut}, objects, std::move(red), std::move(green),
             std::move(blue), std::move(transparency));
}

std::vector<int> ColoringModel::Set(int window, const Access& access, const std::vector<int>* objects,
                                    std::vector<int>&& red, std::vector<int>&& green, std::vector<int>&& blue,
                                    std::vector<int>&& transparency) {
  // Comes before the checks, so a Set that is turned away for a null or empty list or an unknown
  // window still lowers flag_ for the other windows.
  TransientManager();
  if (!objects || objects->empty()) {
    Reached(objects ? Reach::SetEmptyList : Reach::SetNullList);
    return {};
  }
  if (!palette_) Reached(Reach::SetBuildsPalette);
  // Set before the window is looked up: an unregistered window gets no colours, yet the palette
  // counts as built.
  palette_ = true;
  const auto it = window == kNull ? records_.end() : First(window);
  if (it == records_.end()) {
    Reached(Reach::SetUnregisteredWindow);
    return {};
  }
  Record* r = &it->second;
  Reached(r->active ? Reach::SetRecolours : Reach::SetColours);
  const std::size_t replaced = r->active ? r->index.size() : 0;
  ++activations_;
  Reached(Reach::CountUp);
  Reached(Reach::FlagUpBySet);
  flag_ = true;
  // Takes the old index and containers out of the counts while the record still holds them.
  Count(it, -1);
  if (Answered(HostCallKind::AccessQuery, access.result) && access.containers) {
    shapes_.ContainersReplaced(r->containers, *access.containers);
    r->containers = *access.containers;
  } else {
    Reached(Reach::SetAccessRefused);
  }
  r->active = true;
  // Taken over without comparing lengths with the object list; ColorChoice checks whether a
  // position is within the arrays.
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
    // Positions count null entries too, so they match the colour arrays. The list {5, null, 5, 3}
    // gives (5,1), (5,3) and (3,4).
    r->byObject.emplace_back((*objects)[i], static_cast<int>(i) + 1);
  }
  std::sort(r->byObject.begin(), r->byObject.end());
  // The sort puts the lowest position of an object first, and unique keeps that one: the example
  // becomes (3,4), (5,1).
  r->byObject.erase(std::unique(r->byObject.begin(), r->byObject.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    r->byObject.end());
  if (r->byObject.size() < listed) Reached(Reach::SetRepeatedObject);
  r->byObject.shrink_to_fit();
  r->index = r->byObject;
  // Same pairs, ordered by position for the result: (5,1), (3,4), so {5, 3} is returned.
  std::sort(r->index.begin(), r->index.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  shapes_.IndexBuilt(r, r->index.size(), replaced);
  Count(it, +1);
  std::vector<int> indexed;
  indexed.reserve(r->index.size());
  for (const auto& entry : r->index) indexed.push_back(entry.first);
  return indexed;
}

void ColoringModel::TransientManager() {
  // Leaves manager_ alone. Set raises the flag again once it has found a record; Reset does not,
  // so resetting one window stops the icons of the others until the next successful Set.
  if (flag_) Reached(Reach::FlagDownByTransientManager);
  flag_ = false;
}

std::vector<int> ColoringModel::Reset(int window) {
  TransientManager();
  const Record* r = window == kNull ? nullptr : FirstOf(window);
  Reached(r && r->active ? Reach::ResetColoured : Reach::ResetPlain);
  return TakeOff(window, false);
}

ColoringModel::Choice ColoringModel::ColorChoice(int container, const std::vector<int>& candidates) const {
  Choice choice;
  auto none = [&](Reach why) {
    Reached(why);
    return choice;
  };
  if (!manager_) return none(Reach::IconNoManager);
  if (container == kNull) return none(Reach::IconNoContainer);
  // The first record in registration order that holds the container.
  if (auto it = byContainer_.lower_bound({container, LONG_MIN}); it != byContainer_.end() && it->first == container)
    choice.record = &records_.at(it->second);
  // Filled in before the remaining checks, so a Choice without a colour can still name the record.
  // Just the first record holding the container counts: if it is plain, a later coloured one is
  // not tried.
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
    // The first candidate with a position decides. At position 3 with two green values the answer
    // is no colour, even if a later candidate would fit.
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
  // The record was found by container, so it may belong to another window than the node's; its
  // colour is used all the same.
  if (nodeWindow != kNull && choice.record->window != nodeWindow) Reached(Reach::IconViaOtherWindowsRecord);
  // From a position counted from 1 to an array index; ColorChoice has already checked it against
  // the three arrays.
  auto at = static_cast<std::size_t>(choice.position - 1);
  shapes_.Displayed(choice.record, choice.object, choice.record->red[at], choice.record->green[at],
                    choice.record->blue[at]);
  return NearestIconName(choice.record->red[at], choice.record->green[at], choice.record->blue[at]);
}

}  // namespace vek_model
