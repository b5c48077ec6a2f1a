/*
 * Gives the launcher one set of loader calls with two implementations, one for Windows and one
 * built on dlopen. Calls that take an error string fill it when they fail. A library from
 * OpenLibrary stays for the life of the process, while one from OpenUnpinned is given back through
 * CloseLibrary. The private copy and the second run do their work on Windows only:
 * KeepStandardHandles must come before the standard descriptors are refilled, RunThisProgramAgain
 * hands those handles to the child, and RemovePrivateCopy can succeed only once the copy is no
 * longer loaded.
 */
#include "ModuleLoader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#endif

namespace vek_sandbox {

#if defined(_WIN32)

namespace {
// The system's words for the last error; a message that names the file
// ("Bad EXE format for %1") gets the file's name as its insert.
std::string LastError(const std::string& file = "the file") {
  // Read before anything else, since later system calls may overwrite it.
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // A code without a system text is given as its number, such as "error 193".
  std::string why = n > 0 && text ? std::string(text, n) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  // System texts end in a full stop and a line break; trimmed, they fit inside a longer message.
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.'))
    why.pop_back();
  for (std::size_t at = why.find('%'); at != std::string::npos; at = why.find('%', at)) {
    std::size_t end = at + 1;
    while (end < why.size() && why[end] >= '0' && why[end] <= '9') ++end;
    if (end == at + 1) {
      // A percent sign without digits is ordinary text. Stepping past it is needed, or find would
      // return the same one forever.
      ++at;
      continue;
    }
    // Only an exact %1 takes the file's name; %2 or %12 becomes "?", as nothing is known to put
    // there.
    const std::string insert = why.compare(at, end - at, "%1") == 0 ? file : "?";
    why.replace(at, end - at, insert);
    // Continues after the insert, so a file name that itself contains %1 is not expanded again.
    at += insert.size();
  }
  return why;
}
}  // namespace

void* OpenLibrary(const std::string& path, SymbolScope, std::string& error) {
  // No dialog box for a missing DLL: the failure comes back as an error.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(path.c_str());
  // The reason is taken before the error mode is restored, so that no other system call comes
  // between the failure and its code.
  if (!library) error = LastError(path);
  SetErrorMode(previous);
  if (!library) return nullptr;
  // Pinned: a later FreeLibrary (ours or anyone's) leaves it loaded.
  HMODULE pinned = nullptr;
  // A module's handle is its base address, so it can serve as the address that picks the module to
  // pin.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCSTR>(library), &pinned);
  return reinterpret_cast<void*>(library);
}

// Each success takes one reference, to be matched by one CloseLibrary.
void* OpenUnpinned(const std::string& path, std::string& error) {
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) error = LastError(path);
  SetErrorMode(previous);
  return reinterpret_cast<void*>(library);
}

// True means that the reference was given back, not that the library is gone: others may still
// hold it. IsLoaded answers that.
bool CloseLibrary(void* library, std::string& error) {
  if (FreeLibrary(static_cast<HMODULE>(library))) return true;
  error = LastError();
  return false;
}

bool IsLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

namespace {
LONG WINAPI EndOnException(EXCEPTION_POINTERS* info) {
  // An access violation ends the process with status 0xC0000005, and a missing record gives 1.
  // ExitProcess does not return, so the filter has no result.
  ExitProcess(info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 1);
}
}  // namespace

void LetCrashesEndTheProcess() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnException);
}

void* FindSymbol(void* library, const char* name) {
  // GetProcAddress gives exported data as well as functions.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

namespace {
std::string FileOf(HMODULE module) {
  std::string path(MAX_PATH, '\0');
  const DWORD n = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
  // A name that does not fit fills the whole buffer; it is dropped rather than given cut off, and
  // LivesIn then says "an unnamed module".
  path.resize(n < path.size() ? n : 0);
  return path;
}
}  // namespace

bool LivesIn(const void* address, void* library, const std::string&, std::string& holder) {
  HMODULE module = nullptr;
  // The lookup leaves the reference count alone, since an extra reference would keep an unpinned
  // library loaded after CloseLibrary.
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

std::string ExplicitPath(const std::string& path) {
  if (path.empty()) return path;
  // The full path: a relative one would be searched for as well.
  const DWORD n = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::string full(n, '\0');
  const DWORD m = GetFullPathNameA(path.c_str(), n, full.data(), nullptr);
  if (m == 0 || m >= n) return path;
  full.resize(m);
  return full;
}

bool MakePrivateCopy(const std::string& path, const std::string& name, PrivateCopy& copy, std::string& error) {
  char temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) {
    error = "no temporary folder: " + LastError();
    return false;
  }
  // A folder of this run's own: the process and a counter name it.
  for (unsigned attempt = 0;; ++attempt) {
    // The temporary path already ends in a backslash, so the folder's name is appended directly.
    copy.folder = std::string(temp) + "vek-sandbox-" + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(GetTickCount()) + "-" + std::to_string(attempt);
    if (CreateDirectoryA(copy.folder.c_str(), nullptr)) break;
    // Only a name already taken is worth another try, up to attempt 100; other failures would
    // repeat.
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100) {
      error = "cannot make a folder in " + std::string(temp) + ": " + LastError(copy.folder);
      copy.folder.clear();
      return false;
    }
  }
  const std::string file = copy.folder + "\\" + name;
  if (!CopyFileA(path.c_str(), file.c_str(), TRUE)) {
    // The message is built before the clean-up calls, which could replace the error code.
    error = "cannot copy it to " + file + ": " + LastError(path);
    DeleteFileA(file.c_str());
    RemoveDirectoryA(copy.folder.c_str());
    copy.folder.clear();
    return false;
  }
  // Set only after the copy has succeeded, so a non-empty file names a complete one.
  copy.file = file;
  return true;
}

bool RemovePrivateCopy(const PrivateCopy& copy) {
  // The file goes first, because only an empty folder can be removed. Something already gone
  // counts as removed, so a caller may repeat the call until both are.
  if (!copy.file.empty() && !DeleteFileA(copy.file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  return copy.folder.empty() || RemoveDirectoryA(copy.folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

namespace {
HANDLE g_standard[3] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
}

void KeepStandardHandles() {
  // The order of input, output and error matches the slots filled in RunThisProgramAgain.
  g_standard[0] = GetStdHandle(STD_INPUT_HANDLE);
  g_standard[1] = GetStdHandle(STD_OUTPUT_HANDLE);
  g_standard[2] = GetStdHandle(STD_ERROR_HANDLE);
}

bool RunThisProgramAgain(const char* variable, const std::string& value, int& status, std::string& error) {
  // Set in this process's own environment, which the child inherits because CreateProcessW gets no
  // environment block.
  if (!SetEnvironmentVariableA(variable, value.c_str())) {
    error = "cannot set " + std::string(variable) + ": " + LastError();
    return false;
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  HANDLE* slots[3] = {&start.hStdInput, &start.hStdOutput, &start.hStdError};
  for (int i = 0; i < 3; ++i) {
    *slots[i] = g_standard[i];
    // Only real handles are marked inheritable; a null or invalid one is still passed on as it is.
    if (g_standard[i] && g_standard[i] != INVALID_HANDLE_VALUE)
      SetHandleInformation(g_standard[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  // CreateProcessW may write into the command line, so it gets a modifiable copy.
  std::wstring line = GetCommandLineW();
  PROCESS_INFORMATION child{};
  const BOOL made = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
  SetEnvironmentVariableA(variable, nullptr);
  if (!made) {
    error = "cannot start this program again: " + LastError();
    return false;
  }
  // Ctrl+C reaches the child too; this process waits for it to end.
  SetConsoleCtrlHandler(nullptr, TRUE);
  WaitForSingleObject(child.hProcess, INFINITE);
  // Stands as the status should the exit code not be readable.
  DWORD code = 1;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  SetConsoleCtrlHandler(nullptr, FALSE);
  status = static_cast<int>(code);
  return true;
}

std::string ProgramDirectory() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return ".";
    // A result as long as the buffer means the path was cut off, so the buffer doubles, 260 to 520
    // and so on, until the path fits.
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
  // RTLD_NOW resolves all functions at load, so a missing one is reported here and does not end
  // the process at its first call.
  void* library = dlopen(path.c_str(), RTLD_NOW | visibility | RTLD_NODELETE);
  if (!library) {
    // Kept in a variable because dlerror clears its message once read; a second call would return
    // null.
    const char* why = dlerror();
    error = why ? why : "unknown reason";
  }
  return library;
}

void* OpenUnpinned(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error = why ? why : "unknown reason";
  }
  return library;
}

bool CloseLibrary(void* library, std::string& error) {
  // As on Windows, success drops one reference and does not prove that the library was unmapped.
  if (dlclose(library) == 0) return true;
  const char* why = dlerror();
  error = why ? why : "unknown reason";
  return false;
}

bool IsLoaded(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library) dlclose(library);  // the reference just taken
  return library != nullptr;
}

void LetCrashesEndTheProcess() {
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, SIG_DFL);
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
  // Compares device and inode, so a symbolic link or another spelling of the path still matches,
  // while a copy with equal contents does not. If either file cannot be examined, the answer is
  // false.
  return stat(info.dli_fname, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void* FindLoadedLibrary(const std::string& name) {
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library) dlclose(library);  // the reference just taken; the library stays loaded
  return library;
}

std::string ExplicitPath(const std::string& path) {
  // dlopen searches only for names without a slash, so "m.so" becomes "./m.so" and "lib/m.so"
  // stays. An empty path stays empty, so callers can still tell it was not given.
  return path.empty() || path.find('/') != std::string::npos ? path : "./" + path;
}

bool MakePrivateCopy(const std::string&, const std::string&, PrivateCopy&, std::string& error) {
  error = "a private copy is made on Windows only";
  return false;
}

// Nothing is ever copied here, so there is nothing left to remove.
bool RemovePrivateCopy(const PrivateCopy&) { return true; }

void KeepStandardHandles() {}

bool RunThisProgramAgain(const char*, const std::string&, int&, std::string& error) {
  error = "only on Windows";
  return false;
}

std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  // readlink writes no terminator, so the string is built from the returned length.
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.find_last_of('/');
  // For /opt/bin/tool this gives /opt/bin.
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

#endif

}  // namespace vek_sandbox
