/*
 * Turns a fatal signal, or on Windows an unhandled exception, into one line on standard error and
 * the exit status kCrashed. SetCrashWhere formats the start of that line into a static buffer
 * beforehand; the handler set by InstallCrashReport adds the cause and the closing bracket. Until
 * SetCrashWhere is first called, the buffer holds a general text, so an earlier crash is reported
 * too.
 */
#include "CrashReport.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

namespace vek_sandbox {

namespace {

// "FILE:LINE: the module crashed (", written before the cause.
char g_where[1024] = "vek-sandbox: the module crashed (";
std::size_t g_whereLength = std::strlen(g_where);

#if defined(_WIN32)

void Write(HANDLE out, const char* text, std::size_t length) {
  DWORD wrote = 0;
  WriteFile(out, text, static_cast<DWORD>(length), &wrote, nullptr);
}

LONG WINAPI ReportException(EXCEPTION_POINTERS* info) {
  const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
  char cause[32] = "exception 0x";
  static const char digits[] = "0123456789ABCDEF";
  // Eight digits, highest first, fill cause[12] to cause[19], hence the 20 bytes written below:
  // 0xC0000005 puts 'C' at shift 28 and '5' at shift 0.
  for (int shift = 28, at = 12; shift >= 0; shift -= 4) cause[at++] = digits[(code >> shift) & 0xF];
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  Write(out, g_where, g_whereLength);
  Write(out, cause, 20);
  Write(out, ")\n", 2);
  ExitProcess(kCrashed);
}

#else

void Write(const char* text, std::size_t length) {
  // write may take only part of the text, so the rest is sent again; an error or zero gives up.
  while (length > 0) {
    const ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "a signal";
  }
}

void ReportSignal(int signal) {
  const char* name = SignalName(signal);
  Write(g_where, g_whereLength);
  Write(name, std::strlen(name));
  Write(")\n", 2);
  // Unlike exit, this runs no atexit handlers and flushes no stdio buffers, which the crash may
  // have left half-changed.
  _exit(kCrashed);
}

#endif

}  // namespace

void InstallCrashReport() {
#if defined(_WIN32)
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportException);
#else
  // A crash of a stack overflow leaves no stack to run on: the handler has
  // its own, made once and kept for the life of the process.
  static char* const stack = static_cast<char*>(std::malloc(64 * 1024));
  if (stack) {
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = 64 * 1024;
    sigaltstack(&alternate, nullptr);
  }
  struct sigaction action {};
  action.sa_handler = ReportSignal;
  // SA_RESETHAND restores the default action on entry, so the same signal raised again by the
  // handler cannot re-enter it.
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
#endif
}

void SetCrashWhere(const std::string& file, int line) {
  const int n = std::snprintf(g_where, sizeof g_where, "%s:%d: the module crashed (", file.c_str(), line);
  // snprintf returns the uncut length: 1500 becomes 1023, the characters stored before the
  // terminator.
  g_whereLength = n < 0                                          ? 0
                  : static_cast<std::size_t>(n) < sizeof g_where ? static_cast<std::size_t>(n)
                                                                 : sizeof g_where - 1;
}

}  // namespace vek_sandbox
