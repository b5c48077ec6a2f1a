/*
 * Identifies an indexed object by the address of its GetImpl(0) implementation, which the hash
 * narrows to unsigned int and the comparison uses whole, so entries with colliding keys are still
 * told apart.
 */
#include "ColoredObjectEntry.h"

#include <cstdint>

namespace {

VEKBaseUnknown* ImplementationOf(const void* element) {
  const auto* entry = static_cast<const ColoredObjectEntry*>(element);
  // Raises before GetImpl could be called through a null handle.
  if (!entry->object) entry->object.ThrowErrorNullVar();
  return entry->object->GetImpl(0);
}

}  // namespace

unsigned int ColoredObjectKey(const VEKBaseUnknown* implementation) {
  return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(implementation));
}

unsigned int HashColoredObject(const void* element) {
  if (!element) return 0;
  return ColoredObjectKey(ImplementationOf(element));
}

int CompareColoredObjects(const void* first, const void* second) {
  if (!first || !second) return 0;
  VEKBaseUnknown* a = ImplementationOf(first);
  VEKBaseUnknown* b = ImplementationOf(second);
  return a == b ? 0 : 1;
}
