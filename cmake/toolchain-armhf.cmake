# 32-bit Arm with hardware floating point: Debian and Raspberry Pi OS on armhf.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZARVEX_CROSS_TRIPLET arm-linux-gnueabihf)
set(ZARVEX_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
