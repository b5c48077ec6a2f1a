// What the sandbox checks of a module's file before it asks the system's
// loader for it. The loader maps the parts of the file that the headers name
// and touches them: a file cut short would end the process with SIGBUS on
// Linux, and Windows' own words for a bad image name no file. So the file
// must be a regular file holding a shared library of this platform and
// architecture (an ELF shared object on Linux, a PE DLL on Windows) whose
// headers, segments and sections all lie within it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vek_sandbox {

enum class ImageFormat { Elf, Pe };

// The format and machine (ELF e_machine, PE Machine) this build loads.
struct ImageKind {
  ImageFormat format;
  std::uint16_t machine;
};
ImageKind NativeImageKind();

// Reads size bytes at offset into out; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, void* out, std::size_t size)>;

// What is wrong with an image of size bytes, in a few words without the
// file's name ("it is cut short: ..."); empty when nothing is.
std::string CheckImage(const ImageKind& kind, std::uint64_t size, const ReadAt& read);

// The same for the file at path, which must be a regular file: empty when
// the loader may be given it.
std::string CheckModuleFile(const std::string& path);

}  // namespace vek_sandbox
