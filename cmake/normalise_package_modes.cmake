# Run by CPack after it has packed. CPack gives each member of the .deb (an ar archive of
# debian-binary, control.tar.gz and data.tar.gz) the mode of the file it packed it from, and so
# the umask of whoever built it. Writing 100644 into every member's header keeps the package's
# bytes the same under every umask; dpkg reads nothing from those modes.
set(member_mode "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
file(WRITE "${member_mode}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(SIZE "${package}" package_size)
    # After the 8-byte "!<arch>\n", each member has a 60-byte header: name (16), time (12),
    # owner (6), group (6), mode (8), size (10) and "`\n"; its data follows, padded to an even size.
    set(header 8)
    while(header LESS package_size)
        math(EXPR mode_field "${header} + 40")
        math(EXPR size_field "${header} + 48")
        file(READ "${package}" member_size OFFSET ${size_field} LIMIT 10)
        string(STRIP "${member_size}" member_size)
        if(NOT member_size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: no ar member header at byte ${header}")
        endif()
        execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_field} conv=notrunc status=none
                        INPUT_FILE "${member_mode}" COMMAND_ERROR_IS_FATAL ANY)
        math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
endforeach()
file(REMOVE "${member_mode}")
