# `make install` and `make deb` (native build only): the native tools in
# bin/, the native sample extractor in lib/lstinst/, the Windows programs
# (stripped, from LSTINST_WIN32_DIST, which `make dist` fills) in
# share/lstinst/win32/, and one man page per program in share/man/man1/:
# lstinst.1 written by hand (docs/man/), the tools' made from their --help
# with help2man.
include(GNUInstallDirs)

set(LSTINST_WIN32_DIST ${PROJECT_SOURCE_DIR}/dist/win32 CACHE PATH
    "Folder of the stripped Windows programs to install")

install(TARGETS lstinst lstpack lstcheck mkpe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zadivevu LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/lstinst)
install(FILES ${LSTINST_WIN32_DIST}/LSTINST.EXE ${LSTINST_WIN32_DIST}/ZADIVEVU.DLL
              ${LSTINST_WIN32_DIST}/LSTCHECK.EXE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lstinst/win32 OPTIONAL)

find_program(HELP2MAN help2man)
# lstpack's commands, whose own --help goes into lstpack.1.
set(LSTPACK_COMMANDS szdd lsz medium)
set(man_pages ${PROJECT_BINARY_DIR}/man/lstinst.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/man/lstinst.1.in ${PROJECT_BINARY_DIR}/man/lstinst.1 @ONLY)
if(HELP2MAN)
  foreach(tool_and_name IN ITEMS "lstpack|pack files for an lstinst installation medium"
                                 "lstcheck|check an lstinst list file and its medium"
                                 "mkpe|write a minimal PE DLL with a chosen file version")
    string(REPLACE "|" ";" parts "${tool_and_name}")
    list(GET parts 0 tool)
    list(GET parts 1 name)
    set(include ${PROJECT_BINARY_DIR}/man/${tool}.h2m)
    set(commands)
    if(tool STREQUAL "lstpack")
      set(commands ${LSTPACK_COMMANDS})
    endif()
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${tool}.1
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${tool}> "-DCOMMANDS=${commands}"
              -DOUT=${include} -P ${PROJECT_SOURCE_DIR}/cmake/man_include.cmake
      COMMAND ${HELP2MAN} --no-info --section=1 "--source=lstinst ${PROJECT_VERSION}" "--name=${name}"
              --include=${include} --output=${PROJECT_BINARY_DIR}/man/${tool}.1
              $<TARGET_FILE:${tool}>
      DEPENDS ${tool} ${PROJECT_SOURCE_DIR}/cmake/man_include.cmake VERBATIM)
    list(APPEND man_pages ${PROJECT_BINARY_DIR}/man/${tool}.1)
  endforeach()
else()
  message(STATUS "help2man is missing: `make install` leaves out the tools' man pages")
endif()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lstinst)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "lstinst maintainers <maintainers@lstinst.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small Win32 setup tool, its native build and the setup author's kit")
set(CPACK_PACKAGE_DESCRIPTION "lstinst installs the files a list file names from an \
installation medium. This package holds the native Linux build of the tool (lstinst), \
the setup author's tools (lstpack, lstcheck, mkpe) and the Windows programs \
(LSTINST.EXE, ZADIVEVU.DLL, LSTCHECK.EXE) to copy onto a medium.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
