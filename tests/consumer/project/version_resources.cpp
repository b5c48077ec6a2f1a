// Finds the installed DLLs as a program does (by name, on its search path)
// and compares the file and product versions of their version resources
// with the version of the package that CMake found.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

static bool Check(const char* dll) {
  // Opened as data, the DLL is found on the search path without its entry point being run or its
  // imports loaded.
  HMODULE module = LoadLibraryExA(dll, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    std::printf("consumer: FAILED: %s not found\n", dll);
    return false;
  }
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  FreeLibrary(module);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(dll, &ignored);
  // A size of 0 means failure. One byte is allocated even then, and the test of size below ends
  // the chain before the buffer is used.
  std::vector<char> info(size ? size : 1);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  char* text = nullptr;
  UINT textSize = 0;
  // fixed and text point into info, so they are valid only as long as that buffer.
  if (!size || !GetFileVersionInfoA(dll, 0, size, info.data()) ||
      !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed ||
      !VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\ProductVersion", reinterpret_cast<void**>(&text),
                      &textSize) ||
      !text) {
    std::printf("consumer: FAILED: %s has no version resource\n", dll);
    return false;
  }
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  if (numbers != VEK_PACKAGE_VERSION || std::string(text) != VEK_PACKAGE_VERSION) {
    std::printf("consumer: FAILED: %s has version %s (\"%s\"), the package %s\n", dll, numbers.c_str(), text,
                VEK_PACKAGE_VERSION);
    return false;
  }
  std::printf("consumer: %s version %s\n", dll, numbers.c_str());
  return true;
}

int main() {
  bool good = true;
  // Check stands before && good so that it runs for each DLL; the other way round, the first
  // failure would skip the rest.
  for (const char* dll : {"VEKCompassNavigator.dll", "VEKHost.dll", "VEKSandboxSession.dll"}) good = Check(dll) && good;
  return good ? 0 : 1;
}
