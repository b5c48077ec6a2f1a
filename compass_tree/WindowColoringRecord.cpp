#include "WindowColoringRecord.h"

#include "ColorIconEntry.h"
#include "ColoredObjectEntry.h"
#include "VEKNavigationTree.h"

// The entries are destroyed in the table's order, then the table is emptied
// at once. Removing each entry first would find its slot again by hash: a
// cache miss an object on a large index, for a table about to be destroyed.
// The cursor walk never looks at an element, so destroying the one it just
// gave is safe.
void DestroyObjectIndex(VEKHashTable* index) noexcept {
  if (!index) return;
  int first = 1;
  int second = 0;
  while (void* element = index->Next(first, second)) delete static_cast<ColoredObjectEntry*>(element);
  index->RemoveAll();
  VEKModuleMemory::Delete(index);
}

void WindowColoringRecord::ClearObjectIndex() {
  VEKHashTable* index = objectIndex;
  objectIndex = nullptr;
  DestroyObjectIndex(index);
}

void RedrawIndexedObjects(const VEKHashTable& index) {
  void* element = index.Next(nullptr);
  while (element) {
    VEKIRedrawEvent_var redraw(static_cast<ColoredObjectEntry*>(element)->object);
    if (redraw) redraw->Redraw();
    element = index.Next(element);
  }
}

void WindowColoringRecord::RedrawColoredObjects() {
  if (objectIndex) RedrawIndexedObjects(*objectIndex);
}

void WindowColoringRecord::ClearIconNameCache() {
  if (objectIndex)
    for (void* element = objectIndex->Next(nullptr); element; element = objectIndex->Next(element))
      static_cast<ColoredObjectEntry*>(element)->DropIconName();
  iconNameCache.Clear();
}
