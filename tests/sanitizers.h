// Which sanitizer a test program was built with, for the few cases that a sanitizer's own
// runtime cannot run (gcc names it by a macro, clang by a feature).
#pragma once

#if defined(__SANITIZE_THREAD__)
#define ORX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORX_THREAD_SANITIZER 1
#endif
#endif
