// Document windows.
#include "VEKApplicationFrame.h"

#include <algorithm>
#include <string>
#include <vector>

#include "VEKCompassServices.h"
#include "VEKHostInternal.h"

// Document windows collect navigation containers and answer interface queries from three sources
// in turn: the refusals set on the window, a compass tear-off, then the base class.
VEK_DEFINE_CLASS_METACLASS(VEKFrmWindow, VEKEventSubscriber, "VEKHost")

VEKFrmWindow::VEKFrmWindow(const char* name) : name_(name ? name : "") {}
VEKFrmWindow::~VEKFrmWindow() = default;

const char* VEKFrmWindow::WINDOW_CREATED() { return "VEKFrmWindow_WINDOW_CREATED"; }
const char* VEKFrmWindow::WINDOW_DELETED() { return "VEKFrmWindow_WINDOW_DELETED"; }

void VEKFrmWindow::AddNavigContainer(VEKBaseUnknown* container) {
  if (container) containers_.Append(VEKBaseUnknown_var(container));
}

// A result a test chose for the query (VEKHostTesting::SetQueryResult)
// applies to the answer.
HRESULT VEKFrmWindow::QueryInterface(const IID& iid, void** out) {
  // The lambda gathers every early return, so each answer, E_POINTER included, passes through
  // ChosenQueryResult below.
  const auto answer = [&]() -> HRESULT {
    VEKHostCall call(VEKHostRaise::OutOfMemory);
    VEKHostState::QueryArrival arrival(out, "QueryInterface");
    if (!out) return E_POINTER;
    // Refusals come first, so one for a compass interface wins over the tear-off; *out is left as
    // it arrived.
    for (const auto& r : refused_)
      if (r.first == iid) return r.second;
    if (iid == IID_VEKIPLMCompassBehaviorMngt || iid == IID_VEKIPLMCompassQuadrantsCustomizationMngt) {
      // Each query makes another tear-off, so two queries for one iid do not share an object.
      VEKBaseUnknown* compass = VEKHostState::MakeWindowCompass(iid);
      if (!compass) return E_OUTOFMEMORY;
      compass->SetImpl(this);
      *out = compass;
      return S_OK;
    }
    return VEKEventSubscriber::QueryInterface(iid, out);
  };
  return VEKHostState::ChosenQueryResult(this, iid, out, answer());
}
