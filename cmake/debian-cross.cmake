# What the toolchain files share: Debian's cross compiler for the multiarch triplet in
# CMAKE_LIBRARY_ARCHITECTURE, with the libraries that multiarch installs for that architecture
# (dpkg --add-architecture, then the packages with ":ARCH").
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CMAKE_LIBRARY_ARCHITECTURE}-gcc)
set(CMAKE_CXX_COMPILER ${CMAKE_LIBRARY_ARCHITECTURE}-g++)
# pkg-config reads only the foreign architecture's .pc files and the shared ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig)
