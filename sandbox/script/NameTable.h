// The names a script declares: windows, components, containers and nodes,
// each with its kind, the line that declared it and a consecutive id. The
// parser fills it; everything after the parser knows a name by its id.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace vek_sandbox {

// What a declared name stands for.
enum class NameKind : std::uint8_t { Window, Component, Container, Node };

// Declared names get consecutive ids from 0, in the order of declaration.
using NameId = std::int32_t;
inline constexpr NameId kNoName = -1;  // none, or null in a list of components

// Every name of a script with its kind and the line that declared it: a
// chunked text arena and an open-addressing index, about 40 bytes a name
// beyond its characters, with no per-name allocation.
class NameTable {
public:
  NameId Find(std::string_view name) const;                    // kNoName when not declared
  NameId Add(std::string_view name, NameKind kind, int line);  // the name is new
  std::string_view Name(NameId id) const;
  NameKind Kind(NameId id) const { return entries_[static_cast<std::size_t>(id)].kind; }
  int Line(NameId id) const { return entries_[static_cast<std::size_t>(id)].line; }
  std::size_t Size() const { return entries_.size(); }

private:
  struct Entry {
    const char* text;
    std::uint32_t length;
    int line;
    NameKind kind;
  };
  void Grow();
  static void Place(NameId id, std::size_t hash, std::vector<std::uint64_t>& slots);

  std::deque<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::size_t chunkUsed_ = 0, chunkSize_ = 0;
  std::vector<std::uint64_t> slots_;  // id and hash tag; all ones: empty
};

}  // namespace vek_sandbox
