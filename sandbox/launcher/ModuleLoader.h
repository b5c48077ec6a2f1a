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

// Windows: a dependency is met by the file name alone, so a library copied
// or renamed would not meet it. Gives the path of a copy of the file at path
// under name, in a directory of the temporary folder made for its content
// (and kept for the next run of the same file); empty, with the reason in
// error, when it cannot be made. Elsewhere: path itself.
std::string CopyUnderName(const std::string& path, const std::string& name, std::string& error);

// The directory of the running program, without a trailing separator.
std::string ProgramDirectory();

// A program's functions come back from FindSymbol as addresses.
template <class Function>
Function AsFunction(void* address) {
  return reinterpret_cast<Function>(address);
}

}  // namespace vek_sandbox
