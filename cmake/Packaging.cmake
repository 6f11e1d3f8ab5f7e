# What `cmake --install` puts where a Linux desktop expects it, and the .deb
# that CPack makes of it (`cpack -G DEB` in the build folder).

include(GNUInstallDirs)

install(TARGETS Moravox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(tool moravox-export moravox-console)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

# Manual pages and bash completion for the command-line tools.
foreach(tool moravox-export moravox-console)
    if(TARGET ${tool})
        install(FILES ${CMAKE_SOURCE_DIR}/resources/man/${tool}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/${tool}
                DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/moravox.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/moravox.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# udev reads rules from /usr/lib/udev/rules.d, whatever the install prefix.
install(FILES ${CMAKE_SOURCE_DIR}/resources/udev/70-moravox.rules
        DESTINATION lib/udev/rules.d)

# The typefaces are made from Debian's Noto fonts at install time: they are
# 33 MB, and the build itself never needs them.
install(CODE "
    set(font_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/fonts/truetype/tarvik\")
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/install-fonts.sh --to \"\${font_dir}\"
                    RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
        message(FATAL_ERROR \"Could not make the application's typefaces\")
    endif()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME moravox)
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Companion application for the Moravox podcast console")
set(CPACK_PACKAGE_DESCRIPTION
    "Edits the Moravox console's soundboard and effects over USB, saves and loads shows,\n settings and presets, exports recordings as per-track WAV or loudness-normalised MP3,\n updates the firmware and keeps the console's clock in step.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Moravox companion developers <moravox@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries found by shlibdeps, plus what the binary does not link: JUCE opens
# the X11 libraries at run time, fontconfig finds the typefaces, udev applies the
# rule, Liberation Sans stands in for Arial in the title bar.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fontconfig, fonts-liberation, udev, libx11-6, libxext6, libxinerama1, libxrandr2, libxcursor1, libxrender1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/resources/desktop/postinst
                                       ${CMAKE_SOURCE_DIR}/resources/desktop/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
