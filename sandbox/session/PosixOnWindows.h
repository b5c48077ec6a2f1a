// The few POSIX calls of the session that the Windows C run-time lacks, for
// the Windows build; elsewhere this header adds nothing.
#pragma once

#if defined(_WIN32)
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>

// Reads a line with its '\n' into *line (grown with realloc as needed); the
// number of characters read, or -1 at the end of the file or on an error.
inline ssize_t getline(char** line, std::size_t* capacity, std::FILE* file) {
  if (!line || !capacity || !file) return -1;
  std::size_t n = 0;
  for (int c; (c = std::getc(file)) != EOF;) {
    if (n + 2 > *capacity || !*line) {
      const std::size_t grown = *capacity < 64 ? 128 : *capacity * 2;
      auto* bigger = static_cast<char*>(std::realloc(*line, grown));
      if (!bigger) return -1;
      *line = bigger;
      *capacity = grown;
    }
    (*line)[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0) return -1;
  (*line)[n] = '\0';
  return static_cast<ssize_t>(n);
}

// Files carry no POSIX mode bits there: a new file is readable by its user's
// programs as it is.
inline int fchmod(int, int) { return 0; }
#endif
