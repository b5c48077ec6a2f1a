#include "ModuleLoader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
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
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string why = n > 0 && text ? std::string(text, n) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.'))
    why.pop_back();
  return why;
}
}  // namespace

void* OpenLibrary(const std::string& path, SymbolScope, std::string& error) {
  // No dialog box for a missing DLL: the failure comes back as an error.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) error = LastError();
  SetErrorMode(previous);
  if (!library) return nullptr;
  // Pinned: a later FreeLibrary (ours or anyone's) leaves it loaded.
  HMODULE pinned = nullptr;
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
  path.resize(n < path.size() ? n : 0);
  return path;
}
}  // namespace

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

std::string ProgramDirectory() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

#else

void* OpenLibrary(const std::string& path, SymbolScope scope, std::string& error) {
  const int visibility = scope == SymbolScope::Global ? RTLD_GLOBAL : RTLD_LOCAL;
  void* library = dlopen(path.c_str(), RTLD_NOW | visibility | RTLD_NODELETE);
  if (!library) {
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
  return stat(info.dli_fname, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.find_last_of('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

#endif

}  // namespace vek_sandbox
