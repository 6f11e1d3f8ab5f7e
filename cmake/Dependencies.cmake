find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Debian's JUCE has its bundled FLAC and Ogg code removed: use the system's.
pkg_check_modules(MORAVOX_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
# Hot-plug of the console's hidraw nodes, so presence needs no polling.
pkg_check_modules(LIBUDEV REQUIRED IMPORTED_TARGET libudev)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
# Sounds sent to the console are resampled to 48 kHz with the field's reference resampler.
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
# XML from other computers (shows, presets, stored options) is read with expat, made for hostile text.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
# Line-break opportunities of the Unicode line-breaking algorithm, for text in
# languages written without spaces.
pkg_check_modules(UNIBREAK REQUIRED IMPORTED_TARGET libunibreak)

find_path(LAME_INCLUDE_DIR lame/lame.h REQUIRED)
find_library(LAME_LIBRARY mp3lame REQUIRED)
add_library(moravox_lame INTERFACE)
target_include_directories(moravox_lame INTERFACE ${LAME_INCLUDE_DIR})
target_link_libraries(moravox_lame INTERFACE ${LAME_LIBRARY})
add_library(Moravox::lame ALIAS moravox_lame)
