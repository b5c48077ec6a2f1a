#include "NameTable.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace vek_sandbox {

std::string_view NameTable::Name(NameId id) const {
  const Entry& e = entries_[static_cast<std::size_t>(id)];
  return {e.text, e.length};
}

// A slot holds an id in its low half and the high half of the name's hash in
// its high half: a probe looks at the name itself only when those agree.
namespace {
constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};
std::uint64_t Slot(NameId id, std::size_t hash) {
  return (static_cast<std::uint64_t>(hash >> 32) << 32) | static_cast<std::uint32_t>(id);
}
bool SameTag(std::uint64_t slot, std::size_t hash) { return (slot >> 32) == static_cast<std::uint64_t>(hash >> 32); }
NameId IdOf(std::uint64_t slot) { return static_cast<NameId>(static_cast<std::uint32_t>(slot)); }
}  // namespace

NameId NameTable::Find(std::string_view name) const {
  if (slots_.empty()) return kNoName;
  const std::size_t hash = std::hash<std::string_view>()(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == kEmptySlot) return kNoName;
    if (SameTag(slot, hash) && Name(IdOf(slot)) == name) return IdOf(slot);
  }
}

NameId NameTable::Add(std::string_view name, NameKind kind, int line) {
  if (2 * (entries_.size() + 1) > slots_.size()) Grow();
  // Names live in chunks that never move, so the index can point into them.
  // A script of a few names takes a small chunk; each next chunk is twice
  // the last, up to 64 KiB. Never zeroed: only the copied names are read.
  if (chunkUsed_ + name.size() > chunkSize_) {
    chunkSize_ =
        std::max<std::size_t>(name.size(), chunkSize_ == 0 ? 1024 : std::min<std::size_t>(2 * chunkSize_, 64 * 1024));
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize_));
    chunkUsed_ = 0;
  }
  char* text = chunks_.back().get() + chunkUsed_;
  if (!name.empty()) std::memcpy(text, name.data(), name.size());
  chunkUsed_ += name.size();
  auto id = static_cast<NameId>(entries_.size());
  entries_.push_back({text, static_cast<std::uint32_t>(name.size()), line, kind});
  Place(id, std::hash<std::string_view>()(name), slots_);
  return id;
}

void NameTable::Place(NameId id, std::size_t hash, std::vector<std::uint64_t>& slots) {
  const std::size_t mask = slots.size() - 1;
  std::size_t i = hash & mask;
  while (slots[i] != kEmptySlot) i = (i + 1) & mask;
  slots[i] = Slot(id, hash);
}

void NameTable::Grow() {
  std::vector<std::uint64_t> slots(std::max<std::size_t>(16, 2 * slots_.size()), kEmptySlot);
  for (std::size_t id = 0; id < entries_.size(); ++id)
    Place(static_cast<NameId>(id), std::hash<std::string_view>()(Name(static_cast<NameId>(id))), slots);
  slots_.swap(slots);
}

}  // namespace vek_sandbox
