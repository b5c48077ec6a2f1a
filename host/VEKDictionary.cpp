// The dictionary: the interfaces known to the host, the extensions late
// types offer, and its log.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "VEKHostInternal.h"
#include "VEKObjectModel.h"

namespace {

struct ExtensionEntry {
  std::string lateType;
  VEKExtensionFactory factory;
};

// Spreads all 16 bytes: the host's identifiers often differ in the last one.
std::uint64_t SpreadIID(const IID& iid) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, &iid, 8);
  std::memcpy(&high, reinterpret_cast<const unsigned char*>(&iid) + 8, 8);
  return (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full);
}

struct IIDHash {
  std::size_t operator()(const IID& iid) const { return static_cast<std::size_t>(SpreadIID(iid) >> 16); }
};

// One bit of 64 per identifier: most queries are for interfaces that no late
// type extends, and a clear bit answers them without a lookup.
std::uint64_t FilterBit(const IID& iid) { return std::uint64_t{1} << (SpreadIID(iid) >> 58); }

// The extensions of each interface, in the order they were added.
using ExtensionIndex = std::unordered_map<IID, std::vector<ExtensionEntry>, IIDHash>;

struct Dictionary {
  std::vector<std::pair<IID, VEKMetaClass*>> interfaces;
  ExtensionIndex extensions;
  std::uint64_t extendedFilter = 0;  // the FilterBit of every key of extensions
  std::vector<VEKHostTesting::DictionaryCall> calls;
};

Dictionary& TheDictionary() {
  static Dictionary* dictionary = new Dictionary;  // lives as long as the process
  return *dictionary;
}

// Zero before any initialiser runs: a program may set it before the module loads.
VEKHostTesting::DictionaryListener g_dictionaryListener = nullptr;

void EnterInterface(const IID* iid, VEKMetaClass* meta) {
  if (!iid) return;
  for (auto& entry : TheDictionary().interfaces)
    if (entry.first == *iid) {
      entry.second = meta;
      return;
    }
  TheDictionary().interfaces.emplace_back(*iid, meta);
}

}  // namespace

char* VEKHostState::CopyText(const char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

bool VEKHostState::SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

void VEKHostState::LogIds(VEKHostTesting::DictionaryCall& call, const IID* iid, const IID* clsid) {
  if (iid) call.iid = *iid;
  if (clsid) call.clsid = *clsid;
  call.iidAddress = reinterpret_cast<std::uintptr_t>(iid);
  call.clsidAddress = reinterpret_cast<std::uintptr_t>(clsid);
}

void VEKHostState::LogDictionaryCall(const VEKHostTesting::DictionaryCall& call) {
  TheDictionary().calls.push_back(call);
  if (g_dictionaryListener) g_dictionaryListener(call);
}

// False when no late type offers an extension for iid (most queries that
// fail); true when one may.
bool VEKHostState::MayBeExtended(const IID& iid) { return (TheDictionary().extendedFilter & FilterBit(iid)) != 0; }

// An extension for impl's own late type comes first; else the first added
// for a class impl is a kind of.
const VEKExtensionFactory* VEKHostState::FindExtension(const VEKBaseUnknown* impl, const IID& iid) {
  const Dictionary& dictionary = TheDictionary();
  if (!(dictionary.extendedFilter & FilterBit(iid))) return nullptr;
  auto found = dictionary.extensions.find(iid);
  if (found == dictionary.extensions.end()) return nullptr;
  const char* lateType = impl->GetLateType();
  for (const auto& e : found->second)
    if (VEKHostState::SameText(e.lateType.c_str(), lateType)) return &e.factory;
  for (const auto& e : found->second)
    if (impl->IsAKindOf(e.lateType.c_str())) return &e.factory;
  return nullptr;
}

info_dic* AddDictionary(const IID* iid, const IID* clsid, const char* className, const char* functionName, const char*,
                        VEKMetaClass* metaClass, const char*, void*, int v1, int v2, int v3, const char*) {
  VEKHostTesting::DictionaryCall call{};
  call.what = "AddDictionary";
  VEKHostState::LogIds(call, iid, clsid);
  call.className = className ? className : "";
  call.functionName = functionName ? functionName : "";
  call.metaClass = metaClass;
  call.values[0] = v1;
  call.values[1] = v2;
  call.values[2] = v3;
  VEKHostState::LogDictionaryCall(call);
  EnterInterface(iid, metaClass);
  return reinterpret_cast<info_dic*>(metaClass);
}

VEKFillDictionary::VEKFillDictionary(const IID& iid, const IID& clsid, VEKMetaClass* metaClass, void*) {
  VEKHostTesting::DictionaryCall call{};
  call.what = "VEKFillDictionary";
  VEKHostState::LogIds(call, &iid, &clsid);
  call.className = metaClass ? metaClass->GetName() : "";
  call.metaClass = metaClass;
  VEKHostState::LogDictionaryCall(call);
  EnterInterface(&iid, metaClass);
}

VEKMetaClass* VEKDictionary::FindInterface(const IID& iid) {
  for (const auto& entry : TheDictionary().interfaces)
    if (entry.first == iid) return entry.second;
  return nullptr;
}

const IID* VEKDictionary::FindInterfaceId(const char* interfaceName) {
  for (const auto& entry : TheDictionary().interfaces)
    if (entry.second && VEKHostState::SameText(entry.second->GetName(), interfaceName))
      return &entry.second->GetClassId();
  return nullptr;
}

void VEKDictionary::AddExtension(const char* lateType, const IID& iid, VEKExtensionFactory factory) {
  RemoveExtension(lateType, iid);
  Dictionary& dictionary = TheDictionary();
  dictionary.extensions[iid].push_back({lateType ? lateType : "", std::move(factory)});
  dictionary.extendedFilter |= FilterBit(iid);
}

void VEKDictionary::RemoveExtension(const char* lateType, const IID& iid) {
  Dictionary& dictionary = TheDictionary();
  auto found = dictionary.extensions.find(iid);
  if (found == dictionary.extensions.end()) return;
  std::vector<ExtensionEntry>& entries = found->second;
  const std::string name = lateType ? lateType : "";
  for (auto it = entries.begin(); it != entries.end();) it = it->lateType == name ? entries.erase(it) : it + 1;
  if (!entries.empty()) return;
  dictionary.extensions.erase(found);
  dictionary.extendedFilter = 0;
  for (const auto& entry : dictionary.extensions) dictionary.extendedFilter |= FilterBit(entry.first);
}

bool VEKDictionary::HasExtension(const char* lateType, const IID& iid) {
  const Dictionary& dictionary = TheDictionary();
  auto found = dictionary.extensions.find(iid);
  if (found == dictionary.extensions.end()) return false;
  const std::string name = lateType ? lateType : "";
  for (const auto& e : found->second)
    if (e.lateType == name) return true;
  return false;
}

const std::vector<VEKHostTesting::DictionaryCall>& VEKHostTesting::DictionaryCalls() { return TheDictionary().calls; }
void VEKHostTesting::SetDictionaryListener(DictionaryListener listener) { g_dictionaryListener = listener; }
