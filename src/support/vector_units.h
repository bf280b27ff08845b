// The processor's vector units for the kernels that have a form for them:
// whether AVX2 may be used (the processor has it and no check has held the
// kernels to their portable forms). Every kernel gives the same results in
// each of its forms.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUARN_X86_DISPATCH 1
#else
#define QUARN_X86_DISPATCH 0
#endif

namespace quarn {

// True when the kernels may use their AVX2 forms.
bool use_avx2();

// For checks: lets the kernels use AVX2 where the processor has it (the
// default) or holds them to their portable forms.
void allow_avx2(bool allowed);

}  // namespace quarn
