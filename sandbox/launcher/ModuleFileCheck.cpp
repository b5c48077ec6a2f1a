/*
 * Walks a module file's headers and reports the first thing wrong as a short phrase, or an empty
 * string when all tests pass. CheckModuleFile settles that the path is a regular file, then hands
 * CheckImage the size and a reader over the open stream; CheckImage picks CheckElf or CheckPe.
 * Both read through Image, which tests a range against the size before it reads. The steps run
 * from the fixed header to the tables it points at, since each step takes its offsets from fields
 * an earlier one has bounded.
 */
#include "ModuleFileCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace vek_sandbox {

namespace {

constexpr std::uint16_t kElfX86_64 = 62, kElfAArch64 = 183, kElf386 = 3, kElfArm = 40;
constexpr std::uint16_t kPeAmd64 = 0x8664, kPeArm64 = 0xaa64, kPeI386 = 0x14c, kPeArmNt = 0x1c4;

// The same number means different machines in the two formats, so the format picks the table. An
// unlisted value is still reported: 243 gives "machine 243".
std::string MachineName(ImageFormat format, std::uint16_t machine) {
  if (format == ImageFormat::Elf) {
    switch (machine) {
      case kElfX86_64:
        return "x86-64";
      case kElfAArch64:
        return "AArch64";
      case kElf386:
        return "x86 (32-bit)";
      case kElfArm:
        return "ARM (32-bit)";
      default:
        break;
    }
  } else {
    switch (machine) {
      case kPeAmd64:
        return "x86-64";
      case kPeArm64:
        return "ARM64";
      case kPeI386:
        return "x86 (32-bit)";
      case kPeArmNt:
        return "ARM (32-bit)";
      default:
        break;
    }
  }
  return "machine " + std::to_string(machine);
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Little-endian fields of a header read whole.
std::uint64_t Field(const unsigned char* at, int width) {
  // Goes from the last byte to the first, so the bytes 3e 00 give 0x3e, 62. The width may be at
  // most 8, or high bytes would be shifted out.
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// Reads a structure of n bytes at offset, which must lie within the image.
class Image {
public:
  // Keeps only a reference to the reader, which must outlive the Image.
  Image(std::uint64_t size, const ReadAt& read) : size_(size), read_(read) {}
  std::uint64_t size() const { return size_; }
  // Whether [offset, offset + n) lies within the image (without overflow).
  bool Holds(std::uint64_t offset, std::uint64_t n) const { return offset <= size_ && n <= size_ - offset; }
  bool Read(std::uint64_t offset, unsigned char* out, std::size_t n) const {
    // The range is tested first, so the reader is not called for bytes beyond the size. Holds
    // subtracts instead of adding: with size 100, offset 90 and n 20 it compares 20 with 10 and
    // refuses.
    return Holds(offset, n) && read_(offset, out, n);
  }
  // "it is cut short (20000 bytes): WHAT spans bytes A to B".
  std::string Short(const std::string& what, std::uint64_t offset, std::uint64_t n) const {
    // The end is capped when the sum wraps, so that the message does not show an end before its
    // start.
    const std::uint64_t end = offset + n < offset ? UINT64_MAX : offset + n;
    return "it is cut short (" + Bytes(size_) + "): " + what + " spans bytes " + std::to_string(offset) + " to " +
           std::to_string(end);
  }

private:
  std::uint64_t size_;
  const ReadAt& read_;
};

constexpr char kReadFailed[] = "it cannot be read";

std::string CheckElf(std::uint16_t machine, const Image& image) {
  constexpr std::size_t kHeader = 64, kProgramHeader = 56, kSectionHeader = 64;
  unsigned char h[kHeader] = {};
  // A file shorter than the header is read as far as it goes, so that a tiny text file is called
  // no ELF file rather than one cut short.
  const std::size_t have = image.size() < kHeader ? static_cast<std::size_t>(image.size()) : kHeader;
  if (!image.Read(0, h, have)) return kReadFailed;
  static const unsigned char kMagic[4] = {0x7f, 'E', 'L', 'F'};
  // Compares only the bytes there are: a 2-byte file holding 7f 45 passes here and is reported as
  // cut short below.
  if (std::memcmp(h, kMagic, have < 4 ? have : 4) != 0) return "it is not an ELF file";
  // Class and byte order come before the other fields, because the offsets below are those of the
  // 64-bit header and Field reads little-endian.
  if (have >= 5 && h[4] == 1) return "it is a 32-bit ELF file; this sandbox loads 64-bit modules";
  if (have >= 5 && h[4] != 2) return "it is an ELF file of an unknown class (" + std::to_string(h[4]) + ")";
  if (have >= 6 && h[5] != 1) return "it is a big-endian ELF file; this sandbox loads little-endian modules";
  if (have < kHeader) return image.Short("the ELF header", 0, kHeader);
  const auto type = Field(h + 16, 2), fileMachine = Field(h + 18, 2);
  if (fileMachine != machine)
    return "it is built for " + MachineName(ImageFormat::Elf, static_cast<std::uint16_t>(fileMachine)) + ", not " +
           MachineName(ImageFormat::Elf, machine);
  // Type 3 is ET_DYN, a shared object; a relocatable object file has 1 and a fixed-address
  // executable 2.
  if (type != 3) return "it is an ELF file but no shared library (type " + std::to_string(type) + ")";

  const std::uint64_t phoff = Field(h + 32, 8), shoff = Field(h + 40, 8);
  const std::uint64_t phentsize = Field(h + 54, 2), phnum = Field(h + 56, 2);
  const std::uint64_t shentsize = Field(h + 58, 2);
  std::uint64_t shnum = Field(h + 60, 2);
  // The loop below steps by the fixed entry size, so the file's own must equal it. The count is a
  // 16-bit field, so its product with 56 cannot overflow.
  if (phnum == 0 || phentsize != kProgramHeader) return "its program headers are malformed";
  if (!image.Holds(phoff, phnum * kProgramHeader)) return image.Short("its program header table", phoff, phnum * 56);
  bool dynamic = false;
  for (std::uint64_t i = 0; i < phnum; ++i) {
    unsigned char p[kProgramHeader];
    if (!image.Read(phoff + i * kProgramHeader, p, sizeof p)) return kReadFailed;
    const auto kind = Field(p, 4), offset = Field(p + 8, 8), filesz = Field(p + 32, 8), memsz = Field(p + 40, 8);
    if (kind == 2) dynamic = true;
    // Type 1 is PT_LOAD and type 2 PT_DYNAMIC. A loaded segment may be larger in memory than in
    // the file, the rest being zero-filled, but not smaller.
    if (kind == 1 && filesz > memsz) return "its segment " + std::to_string(i) + " is malformed";
    // A segment without file bytes is not tested, as its offset then names nothing to read.
    if (filesz > 0 && !image.Holds(offset, filesz))
      return image.Short("its segment " + std::to_string(i) +
                             (kind == 1   ? " (loaded)"
                              : kind == 2 ? " (dynamic)"
                                          : ""),
                         offset, filesz);
  }
  if (!dynamic) return "it has no dynamic section, so it is no shared library";

  if (shoff == 0) return {};  // no sections: nothing more is named
  if (shentsize != kSectionHeader) return "its section headers are malformed";
  unsigned char s[kSectionHeader];
  if (shnum == 0) {  // more sections than the header counts: section 0 holds their number
    if (!image.Holds(shoff, kSectionHeader)) return image.Short("its section header table", shoff, kSectionHeader);
    if (!image.Read(shoff, s, sizeof s)) return kReadFailed;
    shnum = Field(s + 32, 8);
  }
  // The division comes first because the product could wrap: 2^58 sections of 64 bytes make 2^64,
  // which becomes 0 and would pass Holds.
  if (shnum > image.size() / kSectionHeader || !image.Holds(shoff, shnum * kSectionHeader))
    return image.Short("its section header table", shoff, shnum * kSectionHeader);
  for (std::uint64_t i = 0; i < shnum; ++i) {
    if (!image.Read(shoff + i * kSectionHeader, s, sizeof s)) return kReadFailed;
    const auto kind = Field(s + 4, 4), offset = Field(s + 24, 8), size = Field(s + 32, 8);
    // Kind 0 marks an unused entry; section 0 is one, and its size field may hold the section
    // count instead of a length.
    if (kind != 0 && kind != 8 && size > 0 && !image.Holds(offset, size))  // 8: no bytes in the file
      return image.Short("its section " + std::to_string(i), offset, size);
  }
  return {};
}

// Follows the chain of a PE file: the DOS header gives the offset of the PE header, the optional
// header comes right after that, and the section table after the optional header.
std::string CheckPe(std::uint16_t machine, const Image& image) {
  constexpr std::size_t kDosHeader = 64, kCoffHeader = 20, kSectionHeader = 40, kSymbol = 18;
  unsigned char dos[kDosHeader] = {};
  const std::size_t have = image.size() < kDosHeader ? static_cast<std::size_t>(image.size()) : kDosHeader;
  if (!image.Read(0, dos, have)) return kReadFailed;
  if (std::memcmp(dos, "MZ", have < 2 ? have : 2) != 0) return "it is not a DLL (a PE file)";
  if (have < kDosHeader) return image.Short("the DOS header", 0, kDosHeader);
  const std::uint64_t pe = Field(dos + 60, 4);
  // The range covers the 4-byte signature and the 20-byte COFF header together, so the field
  // offsets below count from the signature.
  if (!image.Holds(pe, 4 + kCoffHeader)) return image.Short("the PE header", pe, 4 + kCoffHeader);
  unsigned char coff[4 + kCoffHeader];
  if (!image.Read(pe, coff, sizeof coff)) return kReadFailed;
  if (std::memcmp(coff, "PE\0\0", 4) != 0) return "it is not a DLL (a PE file): it has no PE signature";
  const auto fileMachine = Field(coff + 4, 2), sections = Field(coff + 6, 2);
  const auto symbols = Field(coff + 12, 4), symbolCount = Field(coff + 16, 4);
  const auto optionalSize = Field(coff + 20, 2), characteristics = Field(coff + 22, 2);
  if (fileMachine != machine)
    return "it is built for " + MachineName(ImageFormat::Pe, static_cast<std::uint16_t>(fileMachine)) + ", not " +
           MachineName(ImageFormat::Pe, machine);
  // 0x2000 is the flag IMAGE_FILE_DLL; a program file lacks it.
  if (!(characteristics & 0x2000)) return "it is a PE file but no DLL";

  const std::uint64_t optional = pe + 4 + kCoffHeader;
  if (!image.Holds(optional, optionalSize)) return image.Short("the optional header", optional, optionalSize);
  unsigned char o[240] = {};
  constexpr std::size_t kDirectories = 112;  // where the data directories start in a PE32+ optional header
  // Makes sure that the fields up to byte 112, read below, come from the file and not from the
  // zeroed buffer. The usual 32-bit optional header has 224 bytes, so it passes and is named by
  // its magic.
  if (optionalSize < kDirectories) return "its optional header is malformed";
  // 240 bytes hold the fixed part and 16 directories of 8 bytes (112 + 128); anything beyond is
  // not looked at.
  const std::size_t take = optionalSize < sizeof o ? static_cast<std::size_t>(optionalSize) : sizeof o;
  if (!image.Read(optional, o, take)) return kReadFailed;
  const auto magic = Field(o, 2);
  if (magic == 0x10b) return "it is a 32-bit DLL; this sandbox loads 64-bit modules";
  if (magic != 0x20b) return "its optional header is malformed";
  const auto headers = Field(o + 60, 4), directories = Field(o + 108, 4);
  if (!image.Holds(0, headers)) return image.Short("its header area", 0, headers);
  // The certificate table is the one data directory given as a file offset.
  if (directories > 4 && take >= kDirectories + 5 * 8) {
    // The certificate table is directory 4, at 112 + 4 * 8 = 144, so the header must reach byte
    // 152 for it to be read.
    const auto offset = Field(o + kDirectories + 32, 4), size = Field(o + kDirectories + 36, 4);
    if (size > 0 && !image.Holds(offset, size)) return image.Short("its certificate table", offset, size);
  }

  // Uses the size the header declares, not the part taken above, since the two differ when the
  // header is longer than 240 bytes.
  const std::uint64_t table = optional + optionalSize;
  if (!image.Holds(table, sections * kSectionHeader))
    return image.Short("its section table", table, sections * kSectionHeader);
  for (std::uint64_t i = 0; i < sections; ++i) {
    unsigned char s[kSectionHeader];
    if (!image.Read(table + i * kSectionHeader, s, sizeof s)) return kReadFailed;
    const auto size = Field(s + 16, 4), offset = Field(s + 20, 4);
    // A section of uninitialised data has no bytes in the file, so size 0 passes whatever its
    // offset.
    if (size > 0 && !image.Holds(offset, size)) {
      std::string name(reinterpret_cast<const char*>(s), 8);
      // The name field is padded with zeros but has no terminator when all 8 bytes are used. The
      // copy in the string has one, so strlen stops at 8 at the latest.
      name.resize(std::strlen(name.c_str()));
      return image.Short("its section " + std::to_string(i) + (name.empty() ? "" : " (" + name + ")"), offset, size);
    }
  }
  // The symbol table and the string table after it (debugging builds).
  if (symbols != 0) {
    const std::uint64_t strings = symbols + symbolCount * kSymbol;
    // The extra 4 bytes are the string table's length field, which follows the last symbol; with
    // them in range the read below stays inside the image.
    if (!image.Holds(symbols, symbolCount * kSymbol + 4))
      return image.Short("its symbol table", symbols, symbolCount * kSymbol + 4);
    unsigned char n[4];
    if (!image.Read(strings, n, sizeof n)) return kReadFailed;
    // This length counts its own 4 bytes, so the range starts at the field itself.
    const auto size = Field(n, 4);
    if (!image.Holds(strings, size)) return image.Short("its string table", strings, size);
  }
  return {};
}

}  // namespace

// Chosen when this program is compiled, so it names the architecture of the running process, into
// which the module must be loaded.
ImageKind NativeImageKind() {
#if defined(_WIN32)
  constexpr ImageFormat format = ImageFormat::Pe;
#if defined(__aarch64__) || defined(_M_ARM64)
  return {format, kPeArm64};
#else
  return {format, kPeAmd64};
#endif
#else
  constexpr ImageFormat format = ImageFormat::Elf;
#if defined(__aarch64__)
  return {format, kElfAArch64};
#else
  return {format, kElfX86_64};
#endif
#endif
}

std::string CheckImage(const ImageKind& kind, std::uint64_t size, const ReadAt& read) {
  // Without this test an empty file would match the magic over zero bytes and be called cut short.
  if (size == 0) return "it is empty";
  const Image image(size, read);
  return kind.format == ImageFormat::Elf ? CheckElf(kind.machine, image) : CheckPe(kind.machine, image);
}

std::string CheckModuleFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if ((st.st_mode & S_IFMT) == S_IFDIR) return "it is a directory";
  // Tested before the file is opened, because opening a FIFO for reading would wait for a writer.
  if ((st.st_mode & S_IFMT) != S_IFREG) return "it is not a regular file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("it cannot be read: ") + std::strerror(errno);
  const ReadAt read = [&in](std::uint64_t offset, void* out, std::size_t n) {
    // A read that hits the end leaves the stream in a failed state, in which seekg does nothing;
    // clearing it keeps one failure from spoiling the next read.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    // A partial read counts as a failure, as when the file has shrunk since its size was taken.
    return static_cast<std::size_t>(in.gcount()) == n;
  };
  return CheckImage(NativeImageKind(), static_cast<std::uint64_t>(st.st_size), read);
}

}  // namespace vek_sandbox
