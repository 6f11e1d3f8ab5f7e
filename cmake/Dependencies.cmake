find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# A cross build asks pkg-config of its own prefix only, never of this machine.
if(CMAKE_CROSSCOMPILING AND MORAVOX_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} "${MORAVOX_WINDOWS_PREFIX}/lib/pkgconfig:${MORAVOX_WINDOWS_PREFIX}/share/pkgconfig:/usr/${MORAVOX_MINGW_TRIPLE}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()

# Debian's JUCE has its bundled FLAC and Ogg code removed: use the system's.
# For Windows the same libraries come from the static prefix the cross build
# makes (scripts/windows/third-party.sh), where each static library comes
# before those it uses.
pkg_check_modules(MORAVOX_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
# Sounds sent to the console are resampled to 48 kHz with the field's reference resampler.
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
# XML from other computers (shows, presets, stored options) is read with expat, made for hostile text.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)

find_path(LAME_INCLUDE_DIR lame/lame.h REQUIRED)
find_library(LAME_LIBRARY mp3lame REQUIRED)
add_library(moravox_lame INTERFACE)
target_include_directories(moravox_lame INTERFACE ${LAME_INCLUDE_DIR})
target_link_libraries(moravox_lame INTERFACE ${LAME_LIBRARY})
add_library(Moravox::lame ALIAS moravox_lame)

# What each system's platform layer needs: the console's HID device and its
# hot-plug, line breaking, and the system's own libraries.
add_library(moravox_platform_libraries INTERFACE)
add_library(moravox_line_breaking INTERFACE)
if(WIN32)
    pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi)
    find_library(MORAVOX_ZLIB NAMES libz.a z REQUIRED)
    # The libraries are static: the installed folder needs nothing beside the programs.
    target_compile_definitions(moravox_platform_libraries INTERFACE FLAC__NO_DLL XML_STATIC)
    target_link_libraries(moravox_platform_libraries INTERFACE
        PkgConfig::HIDAPI setupapi hid cfgmgr32 shell32 ole32 advapi32 ${MORAVOX_ZLIB} ssp)
    # The system's line breaking (DirectWrite), as the Linux form uses libunibreak.
    target_link_libraries(moravox_line_breaking INTERFACE dwrite)
else()
    pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
    # Hot-plug of the console's hidraw nodes, so presence needs no polling.
    pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)
    target_link_libraries(moravox_platform_libraries INTERFACE PkgConfig::HIDAPI PkgConfig::LIBUDEV)
    # Line-break opportunities of the Unicode line-breaking algorithm, for
    # text in languages written without spaces.
    pkg_check_modules(UNIBREAK REQUIRED IMPORTED_TARGET libunibreak)
    target_link_libraries(moravox_line_breaking INTERFACE PkgConfig::UNIBREAK)
endif()
