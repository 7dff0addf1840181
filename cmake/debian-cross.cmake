# What the toolchain files share: Debian's cross compiler for ZARVEX_CROSS_TRIPLET, with the
# libraries that multiarch installs for that architecture (dpkg --add-architecture, then the
# packages with ":ARCH"), and a package for ZARVEX_DEBIAN_ARCHITECTURE.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZARVEX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZARVEX_CROSS_TRIPLET}-g++)
# find_package and find_library look in lib/<triplet> first, where multiarch puts them.
set(CMAKE_LIBRARY_ARCHITECTURE ${ZARVEX_CROSS_TRIPLET})
# pkg-config reads only the foreign architecture's .pc files and the shared ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ZARVEX_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# CPack would otherwise name the build machine's architecture, and dpkg-shlibdeps look up the
# build machine's libraries.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZARVEX_DEBIAN_ARCHITECTURE})
