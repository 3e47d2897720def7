# Cross build for 64-bit Windows with Debian's mingw-w64 compilers. The -posix variants carry the
# winpthreads thread model that std::thread needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(PHOTOCAP_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PHOTOCAP_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PHOTOCAP_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PHOTOCAP_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${PHOTOCAP_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PHOTOCAP_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${PHOTOCAP_MINGW_TRIPLET})
if(PHOTOCAP_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PHOTOCAP_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the libraries built for Windows (the prefix) and mingw's own zlib.
if(PHOTOCAP_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${PHOTOCAP_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# The tests and tools run under wine.
find_program(PHOTOCAP_WINE wine)
if(PHOTOCAP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PHOTOCAP_WINE})
endif()
