// The operating system's dynamic loader, behind a few calls: dlopen and
// dlsym on Linux, LoadLibrary and GetProcAddress on Windows. Nothing here
// knows the host, so Windows' own headers stay out of every unit that
// includes the host's.
#pragma once

#include <string>

namespace vek_sandbox {

// Global: the library's symbols also serve the libraries loaded after it
// (on Linux; a Windows DLL is always found by its name).
enum class SymbolScope { Local, Global };

// Loads the library at path and keeps it loaded for the life of the process:
// code whose static initialisers ran into the host is never unloaded. Null
// when it cannot be loaded, with the system's reason in error.
void* OpenLibrary(const std::string& path, SymbolScope scope, std::string& error);

// Loads the library at path as a host that unloads modules does: without
// RTLD_NODELETE, without a pin, so that CloseLibrary gives it back. Null when
// it cannot be loaded, with the system's reason in error.
void* OpenUnpinned(const std::string& path, std::string& error);
// Gives back a handle of OpenUnpinned (dlclose, FreeLibrary): false, with the
// system's reason in error, when the system refuses.
bool CloseLibrary(void* library, std::string& error);
// Whether the library at path is mapped in this process now, asked without
// loading it or keeping a reference (dlopen with RTLD_NOLOAD, GetModuleHandle).
bool IsLoaded(const std::string& path);
// From here on a crash ends the process as the system ends it, with nobody's
// handler in between (a sanitizer's): by the signal on Linux, by the
// exception's code on Windows (no dialog, no debugger).
void LetCrashesEndTheProcess();

// The address of an exported function or object of a loaded library, found
// by its exported (undecorated or mangled) name; null when it has none.
void* FindSymbol(void* library, const char* name);

// Whether address lies in the loaded library itself (the file at path),
// rather than in one of its dependencies or elsewhere; holder names the file
// that holds it ("no loaded file" when none does).
bool LivesIn(const void* address, void* library, const std::string& path, std::string& holder);

// The loaded library that a later library's dependency on name binds to:
// on Linux the one whose SONAME (or file name) is name, on Windows the one
// whose file is called name, wherever it lies. Null when none is loaded.
void* FindLoadedLibrary(const std::string& name);

// The path that names the file at path for the system's loader: a bare file
// name means the file in the current directory, as for every other file
// argument (the loader would look it up on its search path instead).
std::string ExplicitPath(const std::string& path);

// Windows: a dependency is met by the file name alone, so a library copied
// or renamed would not meet it. A private copy of a file under another name:
// made in a folder of its own in the temporary folder, and removed with it.
struct PrivateCopy {
  std::string folder;
  std::string file;  // empty until made
};
// Copies the file at path to copy.file, called name; false, with the reason
// in error, when it cannot (nothing is left behind then).
bool MakePrivateCopy(const std::string& path, const std::string& name, PrivateCopy& copy, std::string& error);
// Removes the copy and its folder; false when they are still there (a file
// still loaded cannot be removed on Windows).
bool RemovePrivateCopy(const PrivateCopy& copy);

// Windows: notes the standard handles this process was started with, before
// anything replaces a closed one, for RunThisProgramAgain. Elsewhere nothing.
void KeepStandardHandles();

// Windows: runs this program again with its own command line, the standard
// handles it was started with and variable=value added to its environment,
// and gives its exit status in status once it has ended; false, with the
// reason in error, when it cannot be started. Ctrl+C is left to it
// meanwhile. Elsewhere false.
bool RunThisProgramAgain(const char* variable, const std::string& value, int& status, std::string& error);

// The directory of the running program, without a trailing separator.
std::string ProgramDirectory();

// A program's functions come back from FindSymbol as addresses.
template <class Function>
Function AsFunction(void* address) {
  return reinterpret_cast<Function>(address);
}

}  // namespace vek_sandbox
