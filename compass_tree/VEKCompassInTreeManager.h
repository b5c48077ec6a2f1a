// The work behind the compass colouring's entry points: the window registry,
// the colourings, and the colour icon of a tree node. One instance lives
// while windows are registered (node icons are coloured only then); the
// tree-update adapter builds a transient one for each call.
#pragma once

#include "CompassTreeState.h"
#include "VEKApplicationFrame.h"
#include "VEKCollections.h"
#include "VEKModuleMemory.h"
#include "VEKNavigationTree.h"
#include "VEKObjectModel.h"
#include "VEKStrings.h"

class VEKCompassInTreeManager {
public:
  VEK_MODULE_HEAP

  // Clears g_bIsOneQuadrantActivated, on every construction.
  VEKCompassInTreeManager();
  virtual ~VEKCompassInTreeManager();

  // Appends a new plain record for window. A record that cannot be allocated
  // is not added.
  void AddWindowRecord(VEKFrmWindow* window);
  // Position of the first record of the window at this address, or -1.
  int FindRecordByWindow(const void* window);
  // Position of the first record whose containers hold container, or -1.
  int FindRecordByContainer(const VEKINavigContainer_var& container);
  // Resets the window's colouring without redraws, destroys its record, and
  // releases the palette once no record is left.
  void RemoveWindowRecord(VEKFrmWindow* window);

  // Applies a colouring to the registered window at this address.
  void SetWindowColors(const void* window, const VEKListPtrVEKBaseUnknown* objects, const VEKRawCollint& red,
                       const VEKRawCollint& green, const VEKRawCollint& blue, const VEKRawCollint& transparency);
  // Takes the window's colouring off, asking its objects to redraw if redraw.
  void ResetWindowColors(const void* window, bool redraw);

  // The colour icon name of the node's first coloured candidate into
  // iconName; untouched on every other path.
  HRESULT ComputeNodeColorIconName(VEKIGraphNode* node, VEKListValVEKBaseUnknown_var& objects,
                                   VEKUnicodeString& iconName);
};
