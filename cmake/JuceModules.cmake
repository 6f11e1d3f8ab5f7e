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

function(moravox_take_module_sources out_var)
    set(taken)
    foreach(module IN LISTS ARGN)
        get_target_property(module_sources ${module} INTERFACE_SOURCES)
        list(APPEND taken ${module_sources})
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

add_library(moravox_juce_gui STATIC ${juce_gui_sources})
add_library(Moravox::juce_gui ALIAS moravox_juce_gui)
target_link_libraries(moravox_juce_gui
    PUBLIC
        moravox_juce_core
        juce::juce_gui_extra
        juce::juce_audio_devices
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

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
