# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers.
# The posix-thread variants are the ones whose C++ library has std::thread,
# std::mutex and friends, which Qt 6 needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TVA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TVA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TVA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TVA_MINGW_TRIPLET}-windres)

# Headers, libraries and CMake packages come from the MinGW tree and from
# the roots given with -DCMAKE_FIND_ROOT_PATH (the Windows Qt's prefix), never
# from the build machine's own /usr; programs (moc, uic, rcc) do.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TVA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
