find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)

# Every JUCE module is compiled exactly once, in one of two libraries: the
# modules without pixels for moravox_core, the GUI modules for moravox_ui. A
# core source that uses a window class then fails to link. JUCE's module
# targets carry their .cpp files as interface sources, which would compile a
# module again in every target linking it; we take the sources off them and
# compile each list here, keeping their flags, include paths and libraries.
# The audio device layer (ALSA) is the interface's alone: only the window
# plays a recording, the core renders one offline.
set(moravox_juce_core_modules juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats)
set(moravox_juce_gui_modules juce_graphics juce_gui_basics juce_gui_extra juce_audio_devices)

# Debian's JUCE is the source, with our patches on top: the modules we build
# are copied into the build tree and every patch in patches/juce is applied
# there in name order. Updating JUCE means checking that folder again. The
# copy is made afresh only when JUCE's version or a patch changes, so a
# configure does not rebuild JUCE.
set(moravox_juce_patched_dir ${CMAKE_BINARY_DIR}/juce-patched)
file(GLOB moravox_juce_patches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/patches/juce/*.patch)
list(SORT moravox_juce_patches)
set(moravox_juce_patch_key "${JUCE_VERSION};${moravox_juce_core_modules};${moravox_juce_gui_modules}")
foreach(patch_file IN LISTS moravox_juce_patches)
    file(SHA256 ${patch_file} patch_hash)
    string(APPEND moravox_juce_patch_key ";${patch_hash}")
endforeach()
set(moravox_juce_patch_stamp ${moravox_juce_patched_dir}/patched.stamp)
set(moravox_juce_applied_key "")
if(EXISTS ${moravox_juce_patch_stamp})
    file(READ ${moravox_juce_patch_stamp} moravox_juce_applied_key)
endif()
if(NOT moravox_juce_applied_key STREQUAL moravox_juce_patch_key)
    find_program(MORAVOX_PATCH patch REQUIRED)
    file(REMOVE_RECURSE ${moravox_juce_patched_dir})
    foreach(module IN LISTS moravox_juce_core_modules moravox_juce_gui_modules)
        file(COPY ${JUCE_MODULES_DIR}/${module} DESTINATION ${moravox_juce_patched_dir})
    endforeach()
    foreach(patch_file IN LISTS moravox_juce_patches)
        execute_process(COMMAND ${MORAVOX_PATCH} --forward --batch -p1 -d ${moravox_juce_patched_dir} -i ${patch_file}
                        RESULT_VARIABLE patch_result OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            file(REMOVE_RECURSE ${moravox_juce_patched_dir})
            message(FATAL_ERROR "The JUCE patch ${patch_file} does not apply to JUCE ${JUCE_VERSION} "
                                "in ${JUCE_MODULES_DIR}:\n${patch_output}")
        endif()
    endforeach()
    file(WRITE ${moravox_juce_patch_stamp} "${moravox_juce_patch_key}")
    message(STATUS "JUCE ${JUCE_VERSION} patched in ${moravox_juce_patched_dir}")
endif()

# Each module's sources, from the patched copy.
function(moravox_take_module_sources out_var)
    set(taken)
    foreach(module IN LISTS ARGN)
        get_target_property(module_sources ${module} INTERFACE_SOURCES)
        foreach(source IN LISTS module_sources)
            string(REPLACE "${JUCE_MODULES_DIR}/" "${moravox_juce_patched_dir}/" source "${source}")
            list(APPEND taken ${source})
        endforeach()
        set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
    endforeach()
    set(${out_var} ${taken} PARENT_SCOPE)
endfunction()

moravox_take_module_sources(juce_core_sources ${moravox_juce_core_modules})
moravox_take_module_sources(juce_gui_sources ${moravox_juce_gui_modules})

set(moravox_juce_definitions
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_LOG_ASSERTIONS=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1)

add_library(moravox_juce_core STATIC ${juce_core_sources})
add_library(Moravox::juce_core ALIAS moravox_juce_core)
target_link_libraries(moravox_juce_core
    PUBLIC
        juce::juce_audio_formats
        juce::juce_data_structures
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        PkgConfig::MORAVOX_CODECS
        Threads::Threads)
target_compile_definitions(moravox_juce_core PUBLIC ${moravox_juce_definitions})
# The patched headers come first for everything that includes a JUCE module.
target_include_directories(moravox_juce_core BEFORE PUBLIC ${moravox_juce_patched_dir})

add_library(moravox_juce_gui STATIC ${juce_gui_sources})
add_library(Moravox::juce_gui ALIAS moravox_juce_gui)
target_link_libraries(moravox_juce_gui
    PUBLIC
        moravox_juce_core
        juce::juce_gui_extra
        juce::juce_audio_devices)
if(WIN32)
    # zlib and the codecs' static forms come with the platform's libraries.
    target_link_libraries(moravox_juce_core PUBLIC moravox_platform_libraries)
    pkg_check_modules(MORAVOX_IMAGE_CODECS REQUIRED IMPORTED_TARGET libpng16 libjpeg)
    target_link_libraries(moravox_juce_gui PUBLIC PkgConfig::MORAVOX_IMAGE_CODECS)
else()
    target_link_libraries(moravox_juce_gui PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# On Windows, JUCE's GDI typefaces: they see the typefaces a portable copy
# makes known to its own process, which DirectWrite's system list does not.
if(WIN32)
    target_compile_definitions(moravox_juce_gui PUBLIC JUCE_USE_DIRECTWRITE=0)
endif()

set(moravox_juce_targets moravox_juce_core moravox_juce_gui)

# GCC 12 misreads JUCE's ListenerList as returning a dangling pointer.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(moravox_juce_core PUBLIC -Wno-dangling-pointer)
endif()

# Fuzzing: JUCE keeps edge coverage but not comparison tracing. Its byte-wise
# scans (the ZIP end record, the XML reader) otherwise cost most of each run,
# and the comparisons worth steering by are in our own code.
if(MORAVOX_SANITIZE STREQUAL "fuzz")
    foreach(juce_target IN LISTS moravox_juce_targets)
        target_compile_options(${juce_target} PRIVATE -fno-sanitize-coverage=trace-cmp)
    endforeach()
endif()

# UndefinedBehaviorSanitizer checks these two in our code only. JUCE's FLAC
# reader shifts negative samples left (defined since C++20, and what every
# compiler does); its WAV reader numbers the channels of a file with more than
# 128 past the end of its channel enum, a value it only uses as a bit index.
if(MORAVOX_SANITIZE STREQUAL "address" OR MORAVOX_SANITIZE STREQUAL "fuzz")
    foreach(juce_target IN LISTS moravox_juce_targets)
        target_compile_options(${juce_target} PRIVATE -fno-sanitize=shift-base,enum)
    endforeach()
endif()
