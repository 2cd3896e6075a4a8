// The size check that stands beside each copy of a class whose fields a copy takes in groups
// (see "Adding a field" in HACKING.md). Internal: not installed.
#pragma once

#include <cstdint>

// A new field changes the size of its class, and the build stops at the copy: decide which
// group the field belongs to (one the copy assigns whole, or the class itself when no copy takes
// it by value), add it to the copy tests' table (tests/unit/copy_fields_test.cpp), then write
// the new size here. The figures are those of 64-bit builds on libstdc++'s strings; elsewhere
// the check stands down.
#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI && UINTPTR_MAX == UINT64_MAX
#define LAPIZ_FIELD_SIZE(Class, bytes)                                                             \
    static_assert(sizeof(Class) == (bytes),                                                        \
                  "a new field of " #Class                                                         \
                  ": decide whether its copy takes it, then set the size")
#else
#define LAPIZ_FIELD_SIZE(Class, bytes) static_assert(true)
#endif
