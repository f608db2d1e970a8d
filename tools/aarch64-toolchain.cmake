# Cross-builds korvel for aarch64 Linux on an x86-64 host, with Debian's
# g++-aarch64-linux-gnu, against the arm64 sysroot that
# tools/aarch64_sysroot.sh makes (its folder in KORVEL_AARCH64_SYSROOT).
# Programs built here run under qemu-aarch64-static: the tests through
# CMake's emulator, and the sysroot's python3.11 is a wrapper that starts
# the emulated interpreter, which FindPython asks for its paths.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KORVEL_AARCH64_SYSROOT "$ENV{KORVEL_AARCH64_SYSROOT}")
if(NOT KORVEL_AARCH64_SYSROOT OR NOT EXISTS "${KORVEL_AARCH64_SYSROOT}/usr/bin/python3.11")
  message(FATAL_ERROR "KORVEL_AARCH64_SYSROOT must name the sysroot of tools/aarch64_sysroot.sh (it is '${KORVEL_AARCH64_SYSROOT}')")
endif()

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The compiler links against its own aarch64 glibc and libstdc++ (the same
# releases as the sysroot's); headers the cross packages lack (Python,
# GoogleTest, the JSON reader) come from the sysroot, after the compiler's
# own. Debian's pyconfig.h includes its arch folder, hence usr/include.
set(CMAKE_CXX_FLAGS_INIT "-idirafter ${KORVEL_AARCH64_SYSROOT}/usr/include")

# The emulated CPU is the one tools/aarch64_sysroot.sh names (QEMU_CPU_MODEL):
# qemu's own, with pointer authentication by an implementation-defined algorithm.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -cpu max,pauth-impdef=on -L ${KORVEL_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${KORVEL_AARCH64_SYSROOT} /usr/aarch64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(Python_EXECUTABLE "${KORVEL_AARCH64_SYSROOT}/usr/bin/python3.11" CACHE FILEPATH "The emulated interpreter")
# The interpreter reports its headers by their full path, which the find
# root would prefix a second time.
set(Python_INCLUDE_DIR "${KORVEL_AARCH64_SYSROOT}/usr/include/python3.11" CACHE PATH "The emulated interpreter's headers")
