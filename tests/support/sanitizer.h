#pragma once
// Whether the tests run under AddressSanitizer, as GCC and as clang say so:
// a sanitized program reserves more address space than a test's limit
// allows.
#if defined(__SANITIZE_ADDRESS__)
#define VM_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VM_TEST_UNDER_ASAN 1
#endif
#endif
#ifndef VM_TEST_UNDER_ASAN
#define VM_TEST_UNDER_ASAN 0
#endif
