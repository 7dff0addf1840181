# Run by CPack on the staged package tree before it is packed. Strips the game the way Debian's
# own packages are stripped: the symbols and also the compiler's .comment and .note sections,
# which the running game never reads.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/games/zarvex")
if(NOT binaries)
    message(FATAL_ERROR "no games/zarvex under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${CPACK_ZARVEX_STRIP} --remove-section=.comment --remove-section=.note "${binary}"
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
