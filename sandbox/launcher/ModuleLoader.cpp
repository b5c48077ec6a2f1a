/*
 * Loads shared libraries, finds their symbols and tells which loaded file an address belongs to,
 * with Win32 calls in one half and the dlopen family in the other. LoadAndCheckModule hands the
 * handle from OpenLibrary to FindSymbol and LivesIn and compares it with the one from
 * FindLoadedLibrary, so both must give the same handle for the same library. Opened libraries are
 * pinned, which keeps handles and symbol addresses valid until the process ends. A failure to open
 * or copy comes back as null or an empty path, with the reason in error.
 */
#include "ModuleLoader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

namespace vek_sandbox {

#if defined(_WIN32)

namespace {
std::string LastError() {
  // Read before anything else, since later system calls may overwrite the code.
  const DWORD code = GetLastError();
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in text, hence the
  // cast of a pointer to a pointer and the LocalFree below.
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string why = n > 0 && text ? std::string(text, n) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  // System messages end in a full stop and a line break; without them the text fits inside a
  // longer one-line error.
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.'))
    why.pop_back();
  return why;
}
}  // namespace

void* OpenLibrary(const std::string& path, SymbolScope, std::string& error) {
  // No dialog box for a missing DLL: the failure comes back as an error.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(path.c_str());
  // Taken before SetErrorMode puts the old mode back, so that no other call comes between the
  // failure and its code.
  if (!library) error = LastError();
  SetErrorMode(previous);
  if (!library) return nullptr;
  // Pinned: a later FreeLibrary (ours or anyone's) leaves it loaded.
  HMODULE pinned = nullptr;
  // A module handle is the module's base address, so it can serve as the address that FROM_ADDRESS
  // looks up.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCSTR>(library), &pinned);
  return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
  // GetProcAddress gives exported data as well as functions.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

namespace {
std::string FileOf(HMODULE module) {
  std::string path(MAX_PATH, '\0');
  const DWORD n = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
  // A result equal to the buffer size means the path was cut off. It is dropped rather than
  // returned incomplete, and LivesIn then says "an unnamed module".
  path.resize(n < path.size() ? n : 0);
  return path;
}
}  // namespace

// Compares module handles, so the path is not needed here. The holder is filled in on success as
// well. UNCHANGED_REFCOUNT means the lookup takes no reference that would have to be given back.
bool LivesIn(const void* address, void* library, const std::string&, std::string& holder) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &module) ||
      !module) {
    holder = "no loaded file";
    return false;
  }
  holder = FileOf(module);
  if (holder.empty()) holder = "an unnamed module";
  return module == static_cast<HMODULE>(library);
}

void* FindLoadedLibrary(const std::string& name) { return reinterpret_cast<void*>(GetModuleHandleA(name.c_str())); }

namespace {
bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// FNV-1a over the file's bytes: names the directory of its copy.
std::string ContentName(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // The cast keeps bytes from 0x80 up from being sign-extended: 0xE9 must enter as 0xE9, not as
  // 0xFFFFFFFFFFFFFFE9, or the hash would depend on whether char is signed.
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  // Sixteen hexadecimal digits for 64 bits, and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}
}  // namespace

// Puts a copy called name into a temporary folder named after the file's contents. Files that
// differ thus get folders of their own although their copies share one name, and the same file
// finds its earlier copy again.
std::string CopyUnderName(const std::string& path, const std::string& name, std::string& error) {
  std::string bytes;
  if (!ReadWhole(path, bytes)) {
    error = "cannot read it";
    return {};
  }
  char temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(MAX_PATH + 1, temp);
  // A result above MAX_PATH is the size that would have been needed, not a length written. The
  // path that is returned ends in a backslash, so the folder name is appended directly.
  if (n == 0 || n > MAX_PATH) {
    error = "no temporary folder: " + LastError();
    return {};
  }
  const std::string dir = std::string(temp) + "vek-sandbox-" + ContentName(bytes);
  // A folder that already exists is fine: an earlier or a simultaneous run made it for the same
  // contents.
  if (!CreateDirectoryA(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    error = "cannot make " + dir + ": " + LastError();
    return {};
  }
  const std::string copy = dir + "\\" + name;
  std::string existing;
  // The bytes are compared in full, so a damaged file in that place is replaced and not used.
  if (ReadWhole(copy, existing) && existing == bytes) return copy;  // made by an earlier run
  // Written beside it, then moved into place: a run at the same time finds
  // the whole file or none.
  const std::string partial = copy + "." + std::to_string(GetCurrentProcessId());
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Writes are buffered, so a full disk may only show when they are flushed.
    if (!out.flush()) {
      error = "cannot write " + partial;
      DeleteFileA(partial.c_str());
      return {};
    }
  }
  // The move can fail when another run already has the copy loaded. If that copy holds the same
  // bytes it serves just as well, so this is an error only when the comparison below fails.
  if (!MoveFileExA(partial.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    // Kept now, because DeleteFileA may overwrite the error code.
    const std::string why = LastError();
    DeleteFileA(partial.c_str());
    if (ReadWhole(copy, existing) && existing == bytes) return copy;
    error = "cannot write " + copy + ": " + why;
    return {};
  }
  return copy;
}

std::string ProgramDirectory() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    // A result that fills the buffer means the path was cut off, so the call is repeated with
    // twice the room: 260 characters, then 520, and so on.
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

#else

void* OpenLibrary(const std::string& path, SymbolScope scope, std::string& error) {
  const int visibility = scope == SymbolScope::Global ? RTLD_GLOBAL : RTLD_LOCAL;
  // RTLD_NOW resolves functions at once, so a missing one fails here and not in the middle of a
  // session. RTLD_GLOBAL offers the symbols to libraries loaded later, and RTLD_NODELETE keeps the
  // library in place even after dlclose.
  void* library = dlopen(path.c_str(), RTLD_NOW | visibility | RTLD_NODELETE);
  if (!library) {
    // dlerror may return null, from which a std::string must not be made.
    const char* why = dlerror();
    error = why ? why : "unknown reason";
  }
  return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

// (dlsym on a handle also finds what the file's dependencies define, so the
// file is told by the address.)
bool LivesIn(const void* address, void*, const std::string& path, std::string& holder) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) {
    holder = "no loaded file";
    return false;
  }
  holder = info.dli_fname;
  struct stat a {
  }, b{};
  // Device and inode identify the file itself, so a relative path or a symbolic link still
  // matches. If either file cannot be examined, the answer is false.
  return stat(info.dli_fname, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void* FindLoadedLibrary(const std::string& name) {
  // RTLD_NOLOAD finds a library only if it is already loaded. For one that is, dlopen returns the
  // same handle as before, which is what the caller compares.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library) dlclose(library);  // the reference just taken; the library stays loaded
  return library;
}

// Nothing is copied, because renaming a file would not change its SONAME. FileIsCalled is true on
// this platform, so LoadAndCheckModule does not come here.
std::string CopyUnderName(const std::string& path, const std::string&, std::string&) { return path; }

std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  // readlink does not write a terminating null, so the string is built from the length it
  // returned.
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.find_last_of('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

#endif

}  // namespace vek_sandbox
