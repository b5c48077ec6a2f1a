#include "ModuleHeapFaults.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vek_faults {

namespace {

using NothrowNew = void* (*)(std::size_t, const std::nothrow_t&) noexcept;

// The mangled name of operator new(std::size_t, const std::nothrow_t&) as
// the module imports it: the size is an unsigned long on LP64 systems, an
// unsigned long long on 64-bit Windows, an unsigned int on 32-bit Windows.
constexpr const char* kNothrowNewNames[] = {"_ZnwmRKSt9nothrow_t", "_ZnwyRKSt9nothrow_t", "_ZnwjRKSt9nothrow_t"};

bool IsNothrowNew(const char* name) {
  for (const char* candidate : kNothrowNewNames)
    if (std::strcmp(name, candidate) == 0) return true;
  return false;
}

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

NothrowNew g_forward = nullptr;     // what the module's import held
std::int64_t g_allocations = 0;     // asked for since Install
std::int64_t g_failures = 0;        // made to fail
std::int64_t g_failFrom = kNever;   // the first allocation number that fails
std::int64_t g_failUntil = kNever;  // the first that succeeds again
std::vector<void**> g_slots;        // the patched imports

void* FaultingNew(std::size_t size, const std::nothrow_t& tag) noexcept {
  const std::int64_t n = ++g_allocations;
  if (n >= g_failFrom && n < g_failUntil) {
    ++g_failures;
    return nullptr;
  }
  return g_forward(size, tag);
}

// Writes value into an import slot, whatever the protection of its page
// (the run-time linker may have made it read-only); the protection stays.
bool WriteSlot(void** slot, void* value);

#if defined(_WIN32)

bool WriteSlot(void** slot, void* value) {
  DWORD old = 0;
  if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) return false;
  *slot = value;
  DWORD ignored = 0;
  VirtualProtect(slot, sizeof(void*), old, &ignored);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
  return true;
}

// The module's import address table entries of the nothrow operator new,
// in whichever DLL it imports it from (the C++ run-time, libstdc++-6.dll).
bool FindSlots(void* handle, std::vector<void**>& slots, void*& current, std::string& why) {
  auto* base = static_cast<unsigned char*>(handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE) {
    why = "not a loaded module";
    return false;
  }
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) {
    why = "the module imports nothing";
    return false;
  }
  for (const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    // The names are in the lookup table; the loader wrote the addresses into
    // the address table (a module bound without a lookup table names nothing).
    if (!d->OriginalFirstThunk) continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (!IsNothrowNew(reinterpret_cast<const char*>(byName->Name))) continue;
      slots.push_back(reinterpret_cast<void**>(&addresses->u1.Function));
      current = reinterpret_cast<void*>(addresses->u1.Function);
    }
  }
  if (slots.empty()) why = "the module does not import operator new(std::size_t, const std::nothrow_t&)";
  return !slots.empty();
}

#else

// The run-time linker gives the module's addresses as numbers.
void* AtAddress(ElfW(Addr) address) {
  return reinterpret_cast<void*>(address);  // NOLINT(performance-no-int-to-ptr)
}

// A pointer of the dynamic section: the run-time linker relocates most of
// them in place, but not on every architecture.
template <class T>
T DynamicPointer(ElfW(Addr) value, ElfW(Addr) base) {
  return static_cast<T>(AtAddress(value < base ? base + value : value));
}

struct Relro {
  ElfW(Addr) base = 0;
  ElfW(Addr) begin = 0, end = 0;
};

int FindRelro(dl_phdr_info* info, std::size_t, void* data) {
  auto* relro = static_cast<Relro*>(data);
  if (info->dlpi_addr != relro->base) return 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO) {
      relro->begin = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
      relro->end = relro->begin + info->dlpi_phdr[i].p_memsz;
    }
  return 1;
}

// The relocations that fill a GOT slot with a function's address.
#if defined(__x86_64__)
constexpr unsigned kJumpSlot = R_X86_64_JUMP_SLOT, kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr unsigned kJumpSlot = R_AARCH64_JUMP_SLOT, kGlobalData = R_AARCH64_GLOB_DAT;
#else
#error "the module's GOT relocations are not known for this architecture"
#endif

ElfW(Addr) g_base = 0;  // the patched module's load address

bool WriteSlot(void** slot, void* value) {
  Relro relro;
  relro.base = g_base;
  dl_iterate_phdr(FindRelro, &relro);
  const auto at = reinterpret_cast<ElfW(Addr)>(slot);
  if (at < relro.begin || at >= relro.end) {
    *slot = value;
    return true;
  }
  const auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
  void* first = AtAddress(at & ~(page - 1));
  const std::size_t length = (at + sizeof(void*) + page - 1) / page * page - (at & ~(page - 1));
  if (mprotect(first, length, PROT_READ | PROT_WRITE) != 0) return false;
  *slot = value;
  mprotect(first, length, PROT_READ);
  return true;
}

// The module's GOT slots of the nothrow operator new: its PLT relocations
// (DT_JMPREL) and, for a module built without a PLT, its data relocations
// (DT_RELA) that name the function.
bool FindSlots(void* handle, std::vector<void**>& slots, void*& current, std::string& why) {
  link_map* map = nullptr;
  if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    why = "not a loaded module";
    return false;
  }
  const ElfW(Addr) base = map->l_addr;
  const ElfW(Sym)* symbols = nullptr;
  const char* strings = nullptr;
  const ElfW(Rela)* plt = nullptr;
  const ElfW(Rela)* data = nullptr;
  std::size_t pltSize = 0, dataSize = 0;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
      case DT_SYMTAB:
        symbols = DynamicPointer<const ElfW(Sym)*>(d->d_un.d_ptr, base);
        break;
      case DT_STRTAB:
        strings = DynamicPointer<const char*>(d->d_un.d_ptr, base);
        break;
      case DT_JMPREL:
        plt = DynamicPointer<const ElfW(Rela)*>(d->d_un.d_ptr, base);
        break;
      case DT_PLTRELSZ:
        pltSize = d->d_un.d_val;
        break;
      case DT_RELA:
        data = DynamicPointer<const ElfW(Rela)*>(d->d_un.d_ptr, base);
        break;
      case DT_RELASZ:
        dataSize = d->d_un.d_val;
        break;
      default:
        break;
    }
  }
  if (!symbols || !strings) {
    why = "the module has no dynamic symbol table";
    return false;
  }
  auto scan = [&](const ElfW(Rela) * relocations, std::size_t size) {
    if (!relocations) return;
    for (std::size_t i = 0; i < size / sizeof(ElfW(Rela)); ++i) {
      const ElfW(Rela)& r = relocations[i];
      const auto type = ELF64_R_TYPE(r.r_info);
      if (type != kJumpSlot && type != kGlobalData) continue;
      const std::size_t symbol = ELF64_R_SYM(r.r_info);
      if (symbol == 0 || !IsNothrowNew(strings + symbols[symbol].st_name)) continue;
      slots.push_back(static_cast<void**>(AtAddress(base + r.r_offset)));
    }
  };
  scan(plt, pltSize);
  scan(data, dataSize);
  if (slots.empty()) {
    why = "the module does not import operator new(std::size_t, const std::nothrow_t&)";
    return false;
  }
  g_base = base;
  // Bound lazily, a PLT slot still leads back into the module's own PLT, and
  // the first call would bind it (over the patch): the function is then
  // looked up as the module's own lookup would find it.
  current = *slots.front();
  Dl_info in{}, module{};
  if (dladdr(current, &in) == 0 || dladdr(map->l_ld, &module) == 0 || in.dli_fbase == module.dli_fbase) {
    current = nullptr;
    for (const char* name : kNothrowNewNames)
      if (!current) current = dlsym(RTLD_DEFAULT, name);
  }
  if (!current) {
    why = "operator new(std::size_t, const std::nothrow_t&) cannot be found";
    slots.clear();
    return false;
  }
  return true;
}

#endif

}  // namespace

void* ModuleHeapFaults::LoadedModuleOf(const void* address, std::string& why) {
#if defined(_WIN32)
  HMODULE module = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(address), &module))
    return module;
#else
  const void* marker = dlsym(RTLD_DEFAULT, "MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator");
  Dl_info info{};
  if (dladdr(marker ? marker : address, &info) && info.dli_fname)
    if (void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
      // The module stays loaded by its other users: the handle stays valid.
      dlclose(handle);
      return handle;
    }
#endif
  why = "the module is not loaded";
  return nullptr;
}

bool ModuleHeapFaults::Install(void* moduleHandle, std::string& why) {
  Uninstall();
  std::vector<void**> slots;
  void* current = nullptr;
  if (!FindSlots(moduleHandle, slots, current, why)) return false;
  g_forward = reinterpret_cast<NothrowNew>(current);
  for (void** slot : slots) {
    if (!WriteSlot(slot, reinterpret_cast<void*>(&FaultingNew))) {
      why = "the module's import of operator new cannot be written";
      for (void** done : g_slots) WriteSlot(done, current);
      g_slots.clear();
      return false;
    }
    g_slots.push_back(slot);
  }
  g_allocations = g_failures = 0;
  Disarm();
  return true;
}

void ModuleHeapFaults::Uninstall() {
  for (void** slot : g_slots) WriteSlot(slot, reinterpret_cast<void*>(g_forward));
  g_slots.clear();
  Disarm();
}

bool ModuleHeapFaults::Installed() { return !g_slots.empty(); }

void ModuleHeapFaults::FailFrom(std::int64_t n) {
  g_failFrom = g_allocations + (n < 1 ? 1 : n);
  g_failUntil = kNever;
}

void ModuleHeapFaults::FailFor(std::int64_t k) {
  if (k <= 0) {
    Disarm();
    return;
  }
  g_failFrom = g_allocations + 1;
  g_failUntil = g_failFrom + k;
}

void ModuleHeapFaults::Disarm() { g_failFrom = g_failUntil = kNever; }

bool ModuleHeapFaults::Armed() { return g_failFrom != kNever && g_allocations + 1 < g_failUntil; }

std::int64_t ModuleHeapFaults::Allocations() { return g_allocations; }

std::int64_t ModuleHeapFaults::Failures() { return g_failures; }

}  // namespace vek_faults
