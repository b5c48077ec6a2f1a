// A table of one row per verb, found by the verb. The parts of the sandbox
// that follow a command each keep one (the driver how to play it, the models
// how to step), so that a verb is one row in each beside its own short
// function, and no switch over the verbs grows with them.
//
//   const VerbTable<Row> rows = {{Verb::Open, ...}, ...};  // Row has a `verb`
//   if (const Row* row = rows.Find(c.verb)) ...             // null: no row
#pragma once

#include <array>
#include <cstdlib>
#include <initializer_list>

#include "SandboxScript.h"

namespace vek_sandbox {

template <class Row>
class VerbTable {
public:
  VerbTable(std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
      const auto i = static_cast<std::size_t>(row.verb);
      if (i >= kVerbCount || given_[i]) std::abort();  // a row for no verb, or two for one
      rows_[i] = row;
      given_[i] = true;
    }
  }

  const Row* Find(Verb verb) const {
    const auto i = static_cast<std::size_t>(verb);
    return i < kVerbCount && given_[i] ? &rows_[i] : nullptr;
  }

private:
  std::array<Row, kVerbCount> rows_{};
  std::array<bool, kVerbCount> given_{};
};

}  // namespace vek_sandbox
