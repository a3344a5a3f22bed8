// VECTOR_CLONES: builds a hot loop for the baseline instruction set and for
// wider vector units, the copy chosen once at load time by the CPU that runs it.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define VECTOR_CLONES
#endif
