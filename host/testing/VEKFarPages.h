// Components far apart: the host places a component in a page of its own at
// base + i * 2^32, so that every component placed so shares the low 32 bits
// of its address with every other (and with none of the heap's). A module
// that keys by a truncated address meets them as one.
//
// The pages form one pool for the process. A far component's storage is
// poisoned when it is destroyed, as any component's, and its page goes back
// to the pool, where the next far placement may take it again (the host
// reuses storage); GiveBackFarPages unmaps the pages no component holds and
// never one that a live component still holds.
#pragma once

#include <cstdint>

#include "VEKHostExport.h"

namespace VEKHostTesting {

// The next component allocation takes a far page: the lowest one given back
// since, else a new one at the next address base + i * 2^32. False, with
// nothing armed, when no page can be had there (the address is taken, or the
// system refuses). The base is the first of a few far from where heaps lie
// whose page is free when the first far page is made.
VEK_HOST_API bool PlaceNextComponentFar();
// Takes back a placement that no allocation took (none was made since).
VEK_HOST_API void CancelPlacement();
// The address a new far page would take next (0 before the first page,
// when the base is not chosen yet).
VEK_HOST_API std::uintptr_t NextFarPage();
// Far pages mapped now, and those of them a component holds.
VEK_HOST_API int FarPagesMapped();
VEK_HOST_API int FarPagesHeld();
// Whether storage is the start of a far page.
VEK_HOST_API bool IsFarPage(const void* storage);
// Unmaps every far page that no component holds.
VEK_HOST_API void GiveBackFarPages();

}  // namespace VEKHostTesting
