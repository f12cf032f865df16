#pragma once

// Every export of the library has C linkage, default visibility, and a second spelling with a
// leading underscore (the name the suite's older programs bind), at the same address. Define the
// function with QK_EXPORT, then name it once with QK_EXPORT_ALIAS in the same file.
#define QK_EXPORT extern "C" __attribute__((visibility("default")))
#define QK_EXPORT_ALIAS(name)                                                                     \
    extern "C" __attribute__((visibility("default"), alias(#name))) decltype(name) _##name;
