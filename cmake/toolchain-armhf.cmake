# 32-bit Arm with hardware floating point: Debian and Raspberry Pi OS on armhf.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
# A plain toolchain file, as a packager writes one: the package's architecture is worked out from
# the compiler's target.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
