#pragma once
// Property checks for the fuzz targets: a failed check prints what differed
// and aborts, so libFuzzer keeps the input as a crash.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFail(const char* file, int line, const char* condition, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

[[noreturn]] inline void FuzzFail(const char* file, int line, const char* condition, const char* format, ...) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n  ", file, line, condition);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

// FUZZ_CHECK(condition, printf-style detail...)
#define FUZZ_CHECK(condition, ...) \
  do {                             \
    if (!(condition)) FuzzFail(__FILE__, __LINE__, #condition, __VA_ARGS__); \
  } while (0)
