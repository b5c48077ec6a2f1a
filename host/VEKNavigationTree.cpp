/*
 * Implements the navigation tree's nodes, the catalogue of image names they can show, and the
 * adapter base for compass updates. A node keeps its container and object alive through handles,
 * stores the names of its two pixmaps and logs each call that changes them. Setting a pixmap does
 * not consult the catalogue; isPixmapNameValid is the separate step that maps a wanted name to one
 * the host can show. The catalogue is built on first use, is shared by all nodes and lives until
 * the process ends, so the names it hands out stay valid.
 */
#include "VEKNavigationTree.h"
#include "VEKHostInternal.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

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

// The image catalogue: the names, each with a hash made when it is entered,
// in an open-addressing table. A lookup hashes the asked text from its length
// and three 8-byte words (its start, middle and end), so that it reads only
// what is needed to tell names apart, compares hash and length in the table
// and the text itself only on a match. Nothing is made for a lookup, which
// runs for every node the host draws.
class ImageCatalogue {
public:
  // The catalogue's own copy of text, or null.
  const char* Find(const char* text, std::size_t length) const {
    // Before the first Enter there are no slots and mask_ is 0, so probing would read past an
    // empty vector.
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = Hash(text, length);
    // Linear probing, wrapping round at the end of the table. It stops because Enter keeps at
    // least half of the slots free, so a name that is not there leads to a free slot.
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.name) return nullptr;
      if (s.hash == hash && s.name->size() == length && std::memcmp(s.name->data(), text, length) == 0)
        return s.name->c_str();
    }
  }
  void Enter(const char* text) {
    const std::size_t length = std::strlen(text);
    if (Find(text, length)) return;
    // The name is stored before the size check so that it counts, and placed only after a possible
    // Grow, because Grow changes mask_ and with it every starting slot. The first name makes 128
    // slots; the 65th (2 * 65 = 130 > 128) doubles them to 256.
    names_.emplace_back(text, length);
    if (2 * names_.size() > slots_.size()) Grow();
    Place(Hash(text, length), &names_.back());
  }

private:
  struct Slot {
    std::uint64_t hash;
    const std::string* name;  // in names_; null: free
  };
  static std::uint64_t Word(const char* at) {
    std::uint64_t w = 0;
    // memcpy reads the eight bytes at any alignment; the caller must make sure that all eight lie
    // within the text.
    std::memcpy(&w, at, sizeof w);
    return w;
  }
  static std::uint64_t Hash(const char* text, std::size_t length) {
    std::uint64_t h = length * 0x9E3779B97F4A7C15ull;
    // The three words start at 0, (length - 8) / 2 and length - 8. For a 23-character name such as
    // I_Color_000_000_128_000 that is 0, 7 and 15, so every character counts. From 25 characters
    // on some are skipped, and names differing only there share a hash; Find's memcmp tells them
    // apart.
    if (length >= 8) {
      h ^= Word(text) * 0xC2B2AE3D27D4EB4Full;
      h = (h ^ (h >> 29)) + Word(text + (length - 8) / 2);
      h = (h ^ (h >> 31)) * 0x165667B19E3779F9ull + Word(text + length - 8);
    } else {
      for (std::size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 0x100000001B3ull;
    }
    // Folds the high bits into the low ones, because only the low bits selected by mask_ choose
    // the starting slot.
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 32);
  }
  // Needs a free slot and a name that is not yet in the table; it does not look for duplicates.
  void Place(std::uint64_t hash, const std::string* name) {
    std::size_t i = hash & mask_;
    while (slots_[i].name) i = (i + 1) & mask_;
    slots_[i] = Slot{hash, name};
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    // The size stays a power of two, so that size - 1 works as a bit mask. The stored hashes are
    // reused, so no text is read again.
    slots_.assign(old.empty() ? 128 : old.size() * 2, Slot{0, nullptr});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old)
      if (s.name) Place(s.hash, s.name);
  }
  std::deque<std::string> names_;  // stable: a found name stays where it is
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

ImageCatalogue& Catalogue() {
  static ImageCatalogue* names = [] {
    auto* catalogue = new ImageCatalogue;
    char name[32];
    for (const auto& c : kColorIcons) {
      // {0, 0, 128} becomes I_Color_000_000_128_000: 23 characters and the terminator, well within
      // the 32-byte buffer.
      std::snprintf(name, sizeof name, "I_Color_%03d_%03d_%03d_000", c[0], c[1], c[2]);
      catalogue->Enter(name);
    }
    // isPixmapNameValid falls back on this name, so it has to be in the catalogue from the start.
    catalogue->Enter("I_PlaceHolder");
    return catalogue;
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
  // The three numbers are kept only in the call log; the node itself stores just the icon name.
  calls_.push_back("SetNodeSecondaryPixmap(" + Text(iconName) + "," + std::to_string(a) + "," + std::to_string(b) +
                   "," + std::to_string(c) + ")");
  secondary_ = iconName;
  return S_OK;
}

HRESULT VEKGraphNode::ResetNodePixmaps() {
  VEKHostCall call(VEKHostRaise::NullHandle);
  calls_.push_back("ResetNodePixmaps");
  // Both names become empty; defaultIcon_ is left alone.
  pixmap_ = "";
  secondary_ = "";
  return S_OK;
}

const char* VEKGraphNode::isPixmapNameValid(const char* iconName) {
  const ImageCatalogue& names = Catalogue();
  const char* text = iconName ? iconName : "";
  // The result points to the catalogue's copy, not to the argument, so it stays valid after the
  // caller's text is gone. Null counts as an empty name, which RegisterPixmapName never enters,
  // and so gives the placeholder.
  if (const char* found = names.Find(text, std::strlen(text))) return found;
  return names.Find(PlaceholderPixmapName(), std::strlen(PlaceholderPixmapName()));
}

void VEKGraphNode::RegisterPixmapName(const char* iconName) {
  if (iconName && *iconName) Catalogue().Enter(iconName);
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
