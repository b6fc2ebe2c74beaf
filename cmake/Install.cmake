# Install rules and the Debian package. Included at the end of the root CMakeLists, once every
# host target exists.
#
#   cmake --install build --prefix P      the hosts, servers, man page, desktop entry, icons, README,
#                                         copyright
#   cpack --config build/CPackConfig.cmake   the Debian package (scripts/package)
include(GNUInstallDirs)

# The name of the installed folders, the user's configuration folder and the package.
set(OIB_INSTALL_NAME opc-item-browser)
set(OIB_SERVER_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/${OIB_INSTALL_NAME}/servers)
set(OIB_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${OIB_INSTALL_NAME})
# Who answers for the package: the project, at an address of its own.
set(OIB_VENDOR "OPC Item Browser Project")
set(OIB_CONTACT "${OIB_VENDOR} <maintainers@opc-item-browser.invalid>")

# The programs find the installed servers relative to their own file, so that a relocated prefix
# keeps working.
file(RELATIVE_PATH oib_servers_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/${OIB_INSTALL_NAME}/servers)
target_compile_definitions(automation PRIVATE OIB_INSTALL_NAME="${OIB_INSTALL_NAME}"
                                              OIB_INSTALLED_SERVER_DIR_FROM_BIN="${oib_servers_from_bin}")

install(TARGETS opcbrowse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB oib_server_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/servers/*.json)
install(FILES ${oib_server_files} DESTINATION ${OIB_SERVER_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${OIB_DOC_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/servers/README.md DESTINATION ${OIB_DOC_INSTALL_DIR}
        RENAME servers.md)
# The licence in Debian's machine-readable copyright format, where Debian keeps it.
configure_file(${PROJECT_SOURCE_DIR}/data/debian/copyright.in copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${OIB_DOC_INSTALL_DIR})

# Man pages are installed compressed, as Debian's are (-n: no time stamp, the same bytes each
# build).
set(oib_man_page ${PROJECT_SOURCE_DIR}/docs/opcbrowse.1)
if(EXISTS ${oib_man_page})
  add_custom_command(OUTPUT opcbrowse.1.gz
                     COMMAND gzip -9 -n -c ${oib_man_page} > opcbrowse.1.gz
                     DEPENDS ${oib_man_page} VERBATIM)
  add_custom_target(man_page ALL DEPENDS opcbrowse.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/opcbrowse.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The desktop host with its menu entry and its icon, the image list's closed folder, drawn at
# build time in the sizes desktops ask for.
if(TARGET opcbrowse-gui)
  install(TARGETS opcbrowse-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/opcbrowse-gui.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  set(oib_icons)
  foreach(size 16 32 48 64 128 256)
    set(icon icons/${size}x${size}/opcbrowse-gui.png)
    add_custom_command(OUTPUT ${icon}
                       COMMAND ${CMAKE_COMMAND} -E make_directory icons/${size}x${size}
                       COMMAND imagesheet --icon ${size} ${icon}
                       DEPENDS imagesheet VERBATIM)
    list(APPEND oib_icons ${icon})
    install(FILES ${PROJECT_BINARY_DIR}/${icon}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${oib_icons})
endif()

# The Debian package: the same install, under /usr, its dependencies computed from the binaries
# by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${OIB_INSTALL_NAME})
set(CPACK_PACKAGE_VENDOR ${OIB_VENDOR})
set(CPACK_PACKAGE_CONTACT ${OIB_CONTACT})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OIB_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Connects to an OPC server (simulated or OPC UA), reads its item namespace into a\n"
    "tree with three-state check boxes and hands the host the selected items and the\n"
    "items to add, change and remove. Holds the terminal browser opcbrowse with its\n"
    "script host and, where it is built, the desktop host opcbrowse-gui.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
