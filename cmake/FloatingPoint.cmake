# Amounts are IEEE 754 doubles computed one rounded operation at a time, so
# that every build gives the same bits: no contraction into fused
# multiply-adds, no fast-math, no x87 extended precision. Compilers differ in
# their defaults (GCC contracts in GNU mode, Clang within expressions, Apple's
# clang and MSVC before Visual Studio 2022 too; 32-bit x86 computes on the
# x87 stack), so each is told explicitly, for every target.
include(CheckCXXSourceCompiles)

if(MSVC)
  # cl and clang-cl: precise, never fast; a /fp:contract or /fp:fast given
  # from outside would undo it.
  foreach(flags CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_DEBUG CMAKE_CXX_FLAGS_RELEASE
                CMAKE_CXX_FLAGS_RELWITHDEBINFO CMAKE_CXX_FLAGS_MINSIZEREL)
    if(${flags} MATCHES "/fp:(fast|contract)")
      message(FATAL_ERROR "${flags} holds ${CMAKE_MATCH_0}: amounts must be computed without contraction")
    endif()
  endforeach()
  add_compile_options(/fp:precise)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(/clang:-ffp-contract=off)
  elseif(MSVC_VERSION LESS 1930)
    message(FATAL_ERROR "MSVC before Visual Studio 2022 contracts under /fp:precise; use 17.0 or later")
  endif()
else()
  # GCC, Clang, Apple's clang and compilers that take their options.
  add_compile_options(-ffp-contract=off -fno-fast-math)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "IntelLLVM")
    add_compile_options(-fp-model=precise)  # fast by default
  endif()
endif()

# On 32-bit x86 double arithmetic must use SSE2: x87's 80-bit registers
# change thousands of results. Force it where the compiler takes GCC's
# options, refuse the build where it cannot be forced.
function(tva_require_sse2_doubles)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(source "
#if (defined(__i386__) || defined(_M_IX86)) && !defined(__SSE2_MATH__) && !(defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#error doubles on the x87 stack
#endif
int main() { return 0; }")
  check_cxx_source_compiles("${source}" TVA_DOUBLES_NOT_X87)
  if(TVA_DOUBLES_NOT_X87)
    return()
  endif()
  if(NOT MSVC)
    set(CMAKE_REQUIRED_FLAGS "-msse2 -mfpmath=sse")
    check_cxx_source_compiles("${source}" TVA_DOUBLES_SSE2_FORCED)
    if(TVA_DOUBLES_SSE2_FORCED)
      add_compile_options(-msse2 -mfpmath=sse)
      return()
    endif()
  endif()
  message(FATAL_ERROR "This 32-bit x86 build would compute doubles with x87 arithmetic; build with SSE2 "
                      "(GCC and Clang: -msse2 -mfpmath=sse; MSVC: no /arch:IA32)")
endfunction()
tva_require_sse2_doubles()
