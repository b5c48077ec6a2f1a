// The session library's entry: reads and checks the script, plays it, and
// writes the page. The launcher calls it once the module passed its checks.
//
// The script is read twice and never held: a first pass checks every line
// (nothing runs when one is bad), a second pass plays each line as it is
// parsed. A script that cannot be read again (standard input, a pipe) is
// spooled to a temporary file during the first pass.
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
// From the system's kernel32 (windows.h would clash with the host's result codes).
extern "C" __declspec(dllimport) int __stdcall MoveFileExA(const char* from, const char* to, unsigned long flags);
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "CrashReport.h"
#include "DefaultScenario.h"
#include "HtmlReport.h"
#include "ModelCheck.h"
#include "ModuleSteps.h"
#include "PosixOnWindows.h"
#include "ProbeProcess.h"
#include "SandboxRunner.h"
#include "SandboxScript.h"
#include "SandboxSessionEntry.h"
#include "SandboxWorld.h"
#include "Transcript.h"
#include "VEKHostTesting.h"

namespace {

using namespace vek_sandbox;

constexpr int kBadInput = 2;   // a bad command line, or a script that is bad or cannot be read
constexpr int kBadOutput = 3;  // the transcript or the page could not be written in full
constexpr int kHostFault = 4;  // the host logged a fault: someone broke its contract
constexpr int kDisagree = 5;   // the module did other than the reference models say

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "vek-sandbox: %s\n", message.c_str());
  return status;
}

// "FILE: cannot read: reason", in the form of the script's other errors.
int CannotRead(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "%s: cannot read: %s\n", name.c_str(), reason.c_str());
  return kBadInput;
}

// A line buffer longer than this is let go once its line is parsed.
constexpr std::size_t kLineBufferKept = 64 * 1024;

// Lines of a file or of a text, without their '\n'; a read error is kept.
class LineReader {
public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  explicit LineReader(std::string_view text) : text_(text) {}

  bool Next(std::string& line) {
    line.clear();
    if (!file_) {
      if (at_ >= text_.size()) return false;
      std::size_t end = text_.find('\n', at_);
      if (end == std::string_view::npos) end = text_.size();
      line.assign(text_.substr(at_, end - at_));
      at_ = end + 1;
      return true;
    }
    for (;;) {
      if (begin_ == end_ && !Fill()) return !line.empty();
      const char* newline = static_cast<const char*>(std::memchr(buffer_ + begin_, '\n', end_ - begin_));
      std::size_t stop = newline ? static_cast<std::size_t>(newline - buffer_) : end_;
      line.append(buffer_ + begin_, stop - begin_);
      begin_ = newline ? stop + 1 : end_;
      if (newline) return true;
    }
  }
  int Error() const { return error_; }
  // Back to the first line; false when the source cannot go back.
  bool Rewind() {
    at_ = 0;
    begin_ = end_ = 0;
    return !file_ || std::fseek(file_, 0, SEEK_SET) == 0;
  }

private:
  bool Fill() {
    if (error_) return false;
    errno = 0;
    begin_ = 0;
    end_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (end_ == 0 && std::ferror(file_)) error_ = errno ? errno : EIO;
    return end_ > 0;
  }

  std::FILE* file_ = nullptr;
  std::string_view text_;
  std::size_t at_ = 0;
  char buffer_[64 * 1024];
  std::size_t begin_ = 0, end_ = 0;
  int error_ = 0;
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f && f != stdin && f != stdout) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool SameFile(const char* a, const char* b) {
  struct stat sa {
  }, sb{};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Renames from over to, replacing what to names (POSIX rename does; on
// Windows it refuses an existing target).
bool Replace(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  constexpr unsigned long kReplaceExisting = 1;  // MOVEFILE_REPLACE_EXISTING
  if (MoveFileExA(from.c_str(), to.c_str(), kReplaceExisting)) return true;
  errno = EACCES;
  return false;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// The page goes to a temporary file beside its target, renamed over it only
// once it is written in full: a failure leaves an existing file as it was.
// A target that exists and is no regular file (a terminal, a pipe, a device)
// is written directly: renaming over it would replace it.
class PageFile {
public:
  ~PageFile() { Discard(); }
  bool Create(const std::string& target) {
    target_ = target;
    struct stat info {};
    if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      file_ = std::fopen(target.c_str(), "w");
      return file_ != nullptr;
    }
    temp_ = target + ".tmp-XXXXXX";
    int fd = mkstemp(temp_.data());
    if (fd < 0) {
      temp_.clear();
      return false;
    }
    // mkstemp makes it private; a page is as readable as any new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "w");
    if (!file_) {
      int saved = errno;
      close(fd);
      Discard();
      errno = saved;
      return false;
    }
    return true;
  }
  std::FILE* Get() const { return file_; }
  bool Commit() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0 || (!temp_.empty() && !Replace(temp_, target_))) {
      int saved = errno;
      Discard();
      errno = saved;
      return false;
    }
    temp_.clear();
    return true;
  }
  void Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
  }

private:
  std::string target_, temp_;
  std::FILE* file_ = nullptr;
};

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

extern "C" VEK_SANDBOX_SESSION_API int VEKSandboxSessionMain(const VEKSandboxOptions* options) {
  // A reload's unload is played again by this program in a fresh process.
  vek_sandbox::ModuleSteps::SetProbeProgram(vek_sandbox::ThisProgram());
  const bool pageToStdout = options->htmlPath && std::strcmp(options->htmlPath, "-") == 0;
  if (options->showDefault) {
    if (options->stdoutClosed) return Fail(kBadOutput, "cannot write the default session: standard output is closed");
    errno = 0;
    if (std::fputs(DefaultScenario(), stdout) < 0 || std::fflush(stdout) != 0)
      return Fail(kBadOutput, "cannot write the default session: " + Reason(errno ? errno : EIO));
    return 0;
  }

  // The script.
  const char* path = options->scriptPath;
  const bool fromStdin = path && std::strcmp(path, "-") == 0;
  const std::string name = !path ? "default" : fromStdin ? "<stdin>" : path;
  File input;
  if (fromStdin) {
    if (options->stdinClosed) return CannotRead(name, Reason(EBADF));
    input.reset(stdin);
  } else if (path) {
    input.reset(std::fopen(path, "rb"));
    if (!input) return CannotRead(name, Reason(errno));
  }
  if (options->htmlPath && path && !fromStdin && !pageToStdout &&
      (std::strcmp(options->htmlPath, path) == 0 || SameFile(options->htmlPath, path)))
    return Fail(kBadInput, std::string("--html ") + options->htmlPath + " is the script being played");
  const bool printTranscript = !pageToStdout;
  if ((printTranscript || pageToStdout) && options->stdoutClosed)
    return Fail(kBadOutput, std::string("cannot write the ") + (pageToStdout ? "page" : "transcript") +
                                ": standard output is closed");

  // First pass: every line is checked; a script that cannot be read again is spooled.
  auto names = std::make_shared<NameTable>();
  struct stat info {};
  const bool rereadable = !input || (fstat(fileno(input.get()), &info) == 0 && S_ISREG(info.st_mode) &&
                                     std::fseek(input.get(), 0, SEEK_CUR) == 0);
  File spool;
  {
    LineReader reader = input ? LineReader(input.get()) : LineReader(DefaultScenario());
    if (!rereadable && !(spool = File(std::tmpfile()))) return CannotRead(name, "no spool file: " + Reason(errno));
    ScriptParser checker(name, *names);
    std::string line;
    Command command;
    while (reader.Next(line)) {
      if (auto error = checker.Next(line, command)) {
        std::fprintf(stderr, "%s\n", error->ToString().c_str());
        return kBadInput;
      }
      if (spool && (std::fwrite(line.data(), 1, line.size(), spool.get()) != line.size() ||
                    std::fputc('\n', spool.get()) == EOF))
        return CannotRead(name, "cannot spool it: " + Reason(errno));
    }
    if (reader.Error()) return CannotRead(name, Reason(reader.Error()));
    if (spool && std::fflush(spool.get()) != 0) return CannotRead(name, "cannot spool it: " + Reason(errno));
  }

  // The page's files are made before anything plays.
  std::unique_ptr<HtmlReport> page;
  PageFile pageFile;
  if (options->htmlPath) {
    page = std::make_unique<HtmlReport>();
    if (!pageToStdout && !pageFile.Create(options->htmlPath))
      return Fail(kBadOutput, std::string("cannot write ") + options->htmlPath + ": " + Reason(errno));
    if (!page->Open(options->pageRows))
      return Fail(kBadOutput, std::string("cannot write the page: no spool file: ") + Reason(errno));
  }

  // Second pass: each line plays as soon as it is parsed.
  Transcript transcript(printTranscript ? stdout : nullptr, options->color != 0);
  if (page) transcript.CopyTo(page.get());
  int readError = 0;
  std::string replayError, disagreement;
  {
    std::FILE* source = spool ? spool.get() : input.get();
    LineReader reader = source ? LineReader(source) : LineReader(DefaultScenario());
    if (!reader.Rewind()) readError = errno ? errno : EIO;
    SandboxWorld world(*names);
    std::unique_ptr<ModelCheck> check;
    // The page explains the colours from the models: they run for it even
    // when they are not to be compared.
    if (!options->noModel || page) check = std::make_unique<ModelCheck>(world, ModelCheck::Scope::Touched);
    SandboxRunner runner(world, transcript, page.get(), check.get());
    ScriptParser parser(name, *names, ScriptParser::Mode::Replay);
    InstallCrashReport();
    SetCrashWhere(name, 1);
    runner.Start();
    std::string line;
    Command command;
    while (!readError && !transcript.Failed() && reader.Next(line)) {
      if (auto error = parser.Next(line, command)) {
        replayError = error->ToString();
        break;
      }
      // The command holds all it needs of its line: a long line's buffer is
      // let go before it plays rather than held beside what it made.
      if (line.capacity() > kLineBufferKept) std::string().swap(line);
      SetCrashWhere(name, command.line);
      runner.Run(std::move(command));
    }
    if (!readError) readError = reader.Error();
    SetCrashWhere(name, parser.Line());
    runner.Finish();
    // Where the module and the models parted: the command's line, or the
    // script's last line when it was at the end of the session.
    if (page && check && options->noModel)
      if (std::optional<ModelDisagreement> d = check->Outcome())
        page->NoteModels("Not compared (--no-model), the module and the models part at line " +
                         std::to_string(d->line ? d->line : parser.Line()) + " (" + d->what +
                         "): explanations after it are what the models say.");
    if (check && !options->noModel && !readError && replayError.empty())
      if (std::optional<ModelDisagreement> d = check->Outcome()) {
        disagreement = name + ":" + std::to_string(d->line ? d->line : parser.Line()) + ": ";
        if (d->what == ModelCheck::kCannotFollow)
          disagreement +=
              "the model cannot follow this command, so the session was not compared from here on: " + d->module;
        else
          disagreement +=
              "the module and the model disagree (" + d->what + "): module: " + d->module + "; model: " + d->model;
      }
  }
  transcript.Flush();

  int status = 0;
  if (readError) status = CannotRead(name, Reason(readError));
  if (!replayError.empty()) status = Fail(kBadInput, replayError);
  if (transcript.Failed()) status = Fail(kBadOutput, "cannot write the transcript: " + Reason(transcript.Error()));
  if (!disagreement.empty() && status == 0) {
    std::fprintf(stderr, "%s\n", disagreement.c_str());
    status = kDisagree;
  }
  // Each host fault was printed when it happened; the session broke the host's contract.
  if (const std::size_t faults = VEKHostTesting::HostFaults().size(); faults != 0 && status == 0)
    status = Fail(kHostFault, "the host logged " + std::to_string(faults) + " fault(s) during the session");
  if (page && status != 0) pageFile.Discard();  // never a page of a session that failed
  if (page && status == 0) {
    std::FILE* out = pageToStdout ? stdout : pageFile.Get();
    errno = 0;
    bool written = page->Write(out, name);
    if (written && !pageToStdout) written = pageFile.Commit();
    if (!written) {
      const int error = errno ? errno : EIO;
      pageFile.Discard();
      status = Fail(kBadOutput, std::string("cannot write ") + (pageToStdout ? "the page" : options->htmlPath) + ": " +
                                    Reason(error));
    }
  }
  return status;
}
