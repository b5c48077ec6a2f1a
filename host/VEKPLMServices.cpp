#include "VEKPLMServices.h"

#include <string>
#include <unordered_map>

#include "VEKHostInternal.h"
#include "VEKNavigationTree.h"

const IID IID_VEKIPLMComponent = {0x3E91B2D4, 0x6A0C, 0x4F27, {0xB3, 0x19, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_VEKIAdpPLMIdentificator = {0x3E91B2D4, 0x6A0C, 0x4F27, {0xB3, 0x19, 0x40, 0x00, 0x00, 0x00, 0x00, 0x02}};
const IID IID_VEKIPLMSpace = {0x3E91B2D4, 0x6A0C, 0x4F27, {0xB3, 0x19, 0x40, 0x00, 0x00, 0x00, 0x00, 0x03}};

VEK_DEFINE_INTERFACE_METACLASS(VEKIAdpPLMIdentificator, VEKBaseUnknown, IID_VEKIAdpPLMIdentificator)
VEK_DEFINE_INTERFACE_METACLASS(VEKIPLMComponent, VEKBaseUnknown, IID_VEKIPLMComponent)
VEK_DEFINE_INTERFACE_METACLASS(VEKIPLMSpace, VEKBaseUnknown, IID_VEKIPLMSpace)
VEK_DEFINE_CLASS_METACLASS(VEKPLMIdentificator, VEKIAdpPLMIdentificator, "VEKHost")
VEK_DEFINE_CLASS_METACLASS(VEKPLMComponent, VEKIPLMComponent, "VEKHost")

namespace {
// The loaded components of the session, by PLM identity.
std::unordered_multimap<std::string, VEKPLMComponent*>& Loaded() {
  // Never deleted, so a component destroyed during process exit still finds the map to remove
  // itself from.
  static auto* loaded = new std::unordered_multimap<std::string, VEKPLMComponent*>;
  return *loaded;
}
bool g_spaceAvailable = true;

class VEK3DSpace : public VEKIPLMSpace {
public:
  // A space handed out with a failure: a caller must not ask it anything.
  explicit VEK3DSpace(bool failed) : failed_(failed) {}
  HRESULT Resolve(VEKIAdpPLMIdentificator* identificator, const IID& iid, void** found) override {
    VEKHostCall call(VEKHostRaise::NullHandle);
    if (failed_) VEKHostState::Fault("Resolve asked of a space handed out with a failure");
    if (!found) return E_POINTER;
    VEKHostState::CheckOutArrivesNull(*found, "Resolve");
    HRESULT chosen = S_OK;
    bool handOut = false;
    if (!VEKHostState::ChosenCallResult(VEKHostTesting::HostCall::Resolve, chosen, handOut))
      return Find(identificator, iid, found);
    if (chosen < 0) return chosen;
    Find(identificator, iid, found);
    return chosen;
  }

private:
  static HRESULT Find(VEKIAdpPLMIdentificator* identificator, const IID& iid, void** found) {
    auto* id = dynamic_cast<VEKPLMIdentificator*>(identificator);
    if (!id) return E_FAIL;
    auto range = Loaded().equal_range(id->Id());
    for (auto it = range.first; it != range.second; ++it)
      if (VEKHostTesting::Resolvable(it->second)) {
        // Asked for the component itself, it answers its implementation object.
        if (iid == CLSID_VEKBaseUnknown || iid == IID_VEKBaseUnknown) {
          it->second->AddRef();
          *found = static_cast<VEKBaseUnknown*>(it->second);
          return S_OK;
        }
        return it->second->QueryInterface(iid, found);
      }
    return E_FAIL;
  }
  bool failed_;
};

class VEKComponentRedraw : public VEKIRedrawEvent {
public:
  HRESULT Redraw() override {
    VEKHostCall call(VEKHostRaise::NullHandle);
    // The downcast holds because this class is created only in VEKPLMComponent::QueryInterface,
    // which passes a VEKPLMComponent to SetImpl.
    auto* component = static_cast<VEKPLMComponent*>(GetImpl(0));
    VEKHostTesting::CountRedraw(component);
    VEKHostState::NotifyRedraw(component);
    return S_OK;
  }
};
}  // namespace

// The identity never changes: its hash is made once, with the identificator.
VEKPLMIdentificator::VEKPLMIdentificator(const char* plmId) : id_(plmId ? plmId : "") {
  unsigned int h = 2166136261u;
  for (unsigned char c : id_) h = (h ^ c) * 16777619u;
  hash_ = h;
}

// The same identificator object is the same PLM object without a look at it.
HRESULT VEKPLMIdentificator::IsSame(VEKIAdpPLMIdentificator* other, unsigned char& same) {
  if (other == this) {
    same = 1;
    return S_OK;
  }
  auto* o = dynamic_cast<VEKPLMIdentificator*>(other);
  if (!o) return E_FAIL;  // same left as it was
  // Unequal hashes settle most differences cheaply; equal hashes can collide, so the strings
  // decide.
  same = o->hash_ == hash_ && o->id_ == id_ ? 1 : 0;
  return S_OK;
}

unsigned int VEKPLMIdentificator::Hash() { return hash_; }

VEKPLMComponent::VEKPLMComponent(const char* name, VEKPLMIdentificator* identity, bool answersRedraw)
    : name_(name ? name : ""), identity_(identity), answersRedraw_(answersRedraw) {
  if (identity_) {
    identity_->AddRef();
    Loaded().emplace(identity_->Id(), this);
  }
}

VEKPLMComponent::~VEKPLMComponent() {
  if (identity_) {
    // Components may share an identity, so only the entry pointing to this object is erased, not
    // the whole key. The identificator is released last because its Id() is the lookup key.
    auto range = Loaded().equal_range(identity_->Id());
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == this) {
        Loaded().erase(it);
        break;
      }
    identity_->Release();
  }
}

// Any other interface is the base's to answer, with the base's own checks.
HRESULT VEKPLMComponent::QueryInterface(const IID& iid, void** out) {
  if (!out || !(iid == IID_VEKIRedrawEvent)) return VEKIPLMComponent::QueryInterface(iid, out);
  const auto answer = [&]() -> HRESULT {
    VEKHostCall call(VEKHostRaise::OutOfMemory);
    VEKHostState::QueryArrival arrival(out, "QueryInterface");
    if (!answersRedraw_) return E_NOINTERFACE;
    VEKComponentRedraw* redraw = new VEKComponentRedraw;
    if (!redraw) return E_OUTOFMEMORY;
    redraw->SetImpl(this);
    *out = static_cast<VEKIRedrawEvent*>(redraw);
    return S_OK;
  };
  return VEKHostState::ChosenQueryResult(this, iid, out, answer());
}

namespace {
// GetIdentificator with a result a test chose for the component: a failure
// hands out nothing; a success hands out the identity, if any, with the
// chosen code.
[[gnu::noinline, gnu::cold]] HRESULT ChosenIdentificator(const VEKBaseUnknown* component,
                                                         VEKIAdpPLMIdentificator* identity,
                                                         VEKIAdpPLMIdentificator*& identificator) {
  HRESULT chosen = S_OK;
  if (!VEKHostState::ChosenIdentificatorResultOf(component, chosen)) {
    if (!identity) return E_FAIL;
  } else if (chosen < 0 || !identity) {
    return chosen;
  }
  identity->AddRef();
  identificator = identity;
  return chosen;
}
}  // namespace

HRESULT VEKPLMComponent::GetIdentificator(VEKIAdpPLMIdentificator*& identificator) {
  VEKHostCall call(VEKHostRaise::NullHandle);
  VEKHostState::CheckOutArrivesNull(identificator, "GetIdentificator");
  if (VEKHostState::componentResultsChosen) return ChosenIdentificator(this, identity_, identificator);
  if (!identity_) return E_FAIL;
  identity_->AddRef();
  identificator = identity_;
  return S_OK;
}

HRESULT VEKPLMSpaceServices::GetResolutionSpace(VEKIPLMSpace*& space, int, SpaceType which) {
  VEKHostCall call(VEKHostRaise::OutOfMemory);
  VEKHostState::CheckOutArrivesNull(space, "GetResolutionSpace");
  HRESULT chosen = S_OK;
  bool handOut = false;
  const bool choice = VEKHostState::ChosenCallResult(VEKHostTesting::HostCall::GetResolutionSpace, chosen, handOut);
  const bool failing = choice && chosen < 0;
  if (failing && !handOut) return chosen;
  if (!failing && (!g_spaceAvailable || which != Vek3DSpace)) return E_FAIL;
  VEKIPLMSpace* made = new VEK3DSpace(failing);
  if (!made) return E_OUTOFMEMORY;
  space = made;
  return chosen;
}

// Affects later requests only: a space already handed out does not consult the flag and goes on
// resolving.
void VEKPLMSpaceServices::SetAvailable(bool available) { g_spaceAvailable = available; }
