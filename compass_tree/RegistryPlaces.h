// The places at which the window registry's index finds a record: under its
// window's address, and under the identity of each element of its
// containers. Each record keeps its own (RegistryLinks); WindowRegistryIndex
// links them into its tables.
#pragma once

#include "VEKCollections.h"
#include "VEKModuleMemory.h"
#include "VEKObjectModel.h"

struct WindowColoringRecord;

// One place at which a record is found under a key: the record's window
// (slot 0), or the element at slot of its containers.
struct RegistryPlace {
  const void* key = nullptr;
  WindowColoringRecord* record = nullptr;
  // The element at slot, as the record's containers hold it (null for the
  // window's place): the containers are replaced only together with their
  // places, and the record holds a reference on each element.
  VEKBaseUnknown* element = nullptr;
  int slot = 0;
  RegistryPlace* next = nullptr;  // the next place under the same key, in registry order
};

// The identities of a list of containers, one place per non-null element, on
// the module's heap. Made before a colouring changes anything, handed to the
// record by WindowRegistryIndex::Replace.
class RegistryPlaces {
public:
  RegistryPlaces() = default;
  ~RegistryPlaces() { VEKModuleMemory::Free(places_); }
  RegistryPlaces(const RegistryPlaces&) = delete;
  RegistryPlaces& operator=(const RegistryPlaces&) = delete;
  RegistryPlaces(RegistryPlaces&& other) noexcept { Swap(other); }
  RegistryPlaces& operator=(RegistryPlaces&& other) noexcept {
    Swap(other);
    return *this;
  }
  // The places of every non-null element of containers (asks each its
  // GetImpl(0)); false, and nothing held, when memory cannot be had.
  bool Prepare(const VEKListValVEKBaseUnknown_var& containers);

  RegistryPlace* begin() const noexcept { return places_; }
  RegistryPlace* end() const noexcept { return places_ + count_; }

private:
  void Swap(RegistryPlaces& other) noexcept {
    RegistryPlace* places = places_;
    places_ = other.places_;
    other.places_ = places;
    const int count = count_;
    count_ = other.count_;
    other.count_ = count;
  }
  RegistryPlace* places_ = nullptr;
  int count_ = 0;
};

// What the index keeps in each record.
struct RegistryLinks {
  int position = 0;         // the record's position in g_WindowRegistry
  RegistryPlace window;     // found under the window's address
  RegistryPlaces elements;  // found under each element's identity
};
