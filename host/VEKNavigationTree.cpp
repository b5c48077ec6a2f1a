#include "VEKNavigationTree.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

const IID IID_VEKIGraphNode = {0x7A2E44C0, 0x1F3D, 0x4B8E, {0xA1, 0x07, 0x30, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_VEKINavigContainer = {0x7A2E44C0, 0x1F3D, 0x4B8E, {0xA1, 0x07, 0x30, 0x00, 0x00, 0x00, 0x00, 0x02}};
const IID IID_VEKIRedrawEvent = {0x7A2E44C0, 0x1F3D, 0x4B8E, {0xA1, 0x07, 0x30, 0x00, 0x00, 0x00, 0x00, 0x03}};
const IID IID_VEKIPLMCompassTreeUpdate = {0x7A2E44C0, 0x1F3D, 0x4B8E, {0xA1, 0x07, 0x30, 0x00, 0x00, 0x00, 0x00, 0x04}};

VEK_DEFINE_INTERFACE_METACLASS(VEKIGraphNode, VEKBaseUnknown, IID_VEKIGraphNode)
VEK_DEFINE_INTERFACE_METACLASS(VEKINavigContainer, VEKBaseUnknown, IID_VEKINavigContainer)
VEK_DEFINE_INTERFACE_METACLASS(VEKIRedrawEvent, VEKBaseUnknown, IID_VEKIRedrawEvent)
VEK_DEFINE_INTERFACE_METACLASS(VEKIPLMCompassTreeUpdate, VEKBaseUnknown, IID_VEKIPLMCompassTreeUpdate)
VEK_DEFINE_CLASS_METACLASS(VEKNavigContainer, VEKINavigContainer, "VEKHost")
VEK_DEFINE_CLASS_METACLASS(VEKGraphNode, VEKIGraphNode, "VEKHost")

namespace {
// The 54 reference colours of the compass, whose icons every tree can show.
const unsigned char kColorIcons[54][3] = {
    {0, 0, 0},       {0, 0, 128},     {0, 0, 255},     {0, 64, 0},      {0, 128, 0},     {0, 128, 128},
    {0, 191, 255},   {0, 255, 0},     {0, 255, 255},   {64, 224, 208},  {127, 255, 0},   {128, 0, 0},
    {128, 0, 128},   {128, 128, 0},   {128, 128, 128}, {138, 43, 226},  {153, 50, 204},  {165, 42, 42},
    {192, 192, 192}, {210, 105, 30},  {221, 160, 221}, {230, 230, 250}, {240, 255, 255}, {245, 222, 179},
    {250, 128, 114}, {255, 0, 0},     {255, 0, 255},   {255, 165, 0},   {255, 192, 203}, {255, 215, 0},
    {255, 228, 196}, {255, 140, 0},   {255, 248, 220}, {255, 250, 250}, {255, 255, 0},   {255, 255, 240},
    {255, 255, 255}, {51, 255, 102},  {220, 220, 10},  {1, 195, 255},   {204, 51, 255},  {21, 21, 102},
    {180, 24, 120},  {136, 136, 136}, {0, 114, 178},   {0, 158, 115},   {86, 180, 233},  {204, 121, 167},
    {204, 204, 204}, {213, 94, 0},    {230, 159, 0},   {240, 228, 66},  {60, 60, 248},   {198, 29, 29}};

// Looked up by the caller's text itself: no string is made for a lookup,
// which runs for every node the host draws.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using NameSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

NameSet& Catalogue() {
  static NameSet* names = [] {
    auto* set = new NameSet;
    char name[32];
    for (const auto& c : kColorIcons) {
      std::snprintf(name, sizeof name, "I_Color_%03d_%03d_%03d_000", c[0], c[1], c[2]);
      set->insert(name);
    }
    set->insert("I_PlaceHolder");
    return set;
  }();
  return *names;
}

std::string Text(const VEKUnicodeString& s) { return s.Str(); }
}  // namespace

VEKGraphNode::VEKGraphNode(VEKBaseUnknown* container, VEKBaseUnknown* object, const char* defaultIcon)
    : container_(container), object_(object), defaultIcon_(defaultIcon) {}

VEKBaseUnknown* VEKGraphNode::GetNodeContainer() {
  VEKHostCall call(VEKHostRaise::NullHandle);
  VEKBaseUnknown* c = container_.GetPointer();
  if (c) c->AddRef();
  return c;
}

HRESULT VEKGraphNode::SetNodePixmap(const VEKUnicodeString& iconName) {
  VEKHostCall call(VEKHostRaise::NullHandle);
  calls_.push_back("SetNodePixmap(" + Text(iconName) + ")");
  pixmap_ = iconName;
  return S_OK;
}

HRESULT VEKGraphNode::SetNodeSecondaryPixmap(const VEKUnicodeString& iconName, int a, int b, int c) {
  VEKHostCall call(VEKHostRaise::NullHandle);
  calls_.push_back("SetNodeSecondaryPixmap(" + Text(iconName) + "," + std::to_string(a) + "," + std::to_string(b) +
                   "," + std::to_string(c) + ")");
  secondary_ = iconName;
  return S_OK;
}

HRESULT VEKGraphNode::ResetNodePixmaps() {
  VEKHostCall call(VEKHostRaise::NullHandle);
  calls_.push_back("ResetNodePixmaps");
  pixmap_ = "";
  secondary_ = "";
  return S_OK;
}

const char* VEKGraphNode::isPixmapNameValid(const char* iconName) {
  auto& names = Catalogue();
  auto it = names.find(std::string_view(iconName ? iconName : ""));
  if (it == names.end()) it = names.find(std::string_view(PlaceholderPixmapName()));
  return it->c_str();
}

void VEKGraphNode::RegisterPixmapName(const char* iconName) {
  if (iconName && *iconName) Catalogue().insert(iconName);
}

const char* VEKGraphNode::PlaceholderPixmapName() { return "I_PlaceHolder"; }

VEKAdapterIPLMCompassTreeUpdate::VEKAdapterIPLMCompassTreeUpdate() = default;
VEKAdapterIPLMCompassTreeUpdate::~VEKAdapterIPLMCompassTreeUpdate() = default;
long VEKAdapterIPLMCompassTreeUpdate::SetTreeRGBTForQuadrant(const VEKListPtrVEKBaseUnknown*, const VEKRawCollint&,
                                                             const VEKRawCollint&, const VEKRawCollint&,
                                                             const VEKRawCollint&) {
  return E_NOTIMPL;
}
long VEKAdapterIPLMCompassTreeUpdate::ResetTreeRGBTForQuadrant() { return E_NOTIMPL; }
