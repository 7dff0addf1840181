# Run by CPack before it packs. A cross build's package depends on the libraries of the
# architecture it is for: dpkg-shlibdeps looks them up, and picks the objdump that reads its
# binaries, by DEB_HOST_ARCH, which CPack passes on to it.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
