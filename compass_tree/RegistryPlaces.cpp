/*
 * Builds the places of a container list in a local object, which replaces the current contents
 * only once complete.
 */
#include "RegistryPlaces.h"

#include <new>

bool RegistryPlaces::Prepare(const VEKListValVEKBaseUnknown_var& containers) {
  // The final move swaps, so this local's destructor frees the places held before.
  RegistryPlaces made;
  const int size = containers.Size();
  int listed = 0;
  for (int j = 1; j <= size; ++j)
    if (containers[j].GetPointer()) ++listed;
  if (listed > 0) {
    made.places_ = static_cast<RegistryPlace*>(VEKModuleMemory::Allocate(sizeof(RegistryPlace) * listed));
    if (!made.places_) return false;
    for (int j = 1; j <= size; ++j) {
      VEKBaseUnknown* element = containers[j].GetPointer();
      if (!element) continue;
      RegistryPlace& place = *::new (made.places_ + made.count_) RegistryPlace{};
      // The position in containers, nulls counted: for A, null, B the slots are 1 and 3.
      place.slot = j;
      place.element = element;
      ++made.count_;  // counted before the host call: a raise frees what was made
      place.key = element->GetImpl(0);
    }
  }
  *this = static_cast<RegistryPlaces&&>(made);
  return true;
}
