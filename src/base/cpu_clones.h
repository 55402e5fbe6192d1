#pragma once

// ORVANE_AVX2_CLONES before a function builds it twice, for AVX2 and for plain
// x86-64, and a resolver picks the copy when the library is loaded.
// ThreadSanitizer instruments that resolver too, and it runs during
// relocation, before the sanitizer's runtime has started: such a build (and
// any other processor) has the plain copy only.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVANE_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ORVANE_THREAD_SANITIZER 1
#endif

#if defined(__x86_64__) && !defined(ORVANE_THREAD_SANITIZER)
#define ORVANE_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVANE_AVX2_CLONES
#endif
