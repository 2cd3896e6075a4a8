// Whether the build carries AddressSanitizer: GCC says so by a macro, clang by a feature. Its
// allocator stands in for the library's heap, and it slows every allocation many times over.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define LAPIZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LAPIZ_ADDRESS_SANITIZER 1
#endif
#endif
