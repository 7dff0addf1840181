# 64-bit Arm: Debian and Raspberry Pi OS on arm64.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZARVEX_CROSS_TRIPLET aarch64-linux-gnu)
set(ZARVEX_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
