find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)

# Every JUCE module is compiled exactly once, here; compiling a module into two
# libraries would duplicate its symbols.
add_library(moravox_juce STATIC)
add_library(Moravox::juce ALIAS moravox_juce)

target_link_libraries(moravox_juce
    PRIVATE
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_core
        juce::juce_data_structures
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::MORAVOX_CODECS
        Threads::Threads)

target_compile_definitions(moravox_juce
    PUBLIC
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
        JUCE_USE_XINERAMA=1
    INTERFACE
        $<TARGET_PROPERTY:moravox_juce,COMPILE_DEFINITIONS>)

target_include_directories(moravox_juce
    INTERFACE $<TARGET_PROPERTY:moravox_juce,INCLUDE_DIRECTORIES>)

# GCC 12 misreads JUCE's ListenerList as returning a dangling pointer.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(moravox_juce PUBLIC -Wno-dangling-pointer)
endif()

# Fuzzing: JUCE keeps edge coverage but not comparison tracing. Its byte-wise
# scans (the ZIP end record, the XML reader) otherwise cost most of each run,
# and the comparisons worth steering by are in our own code.
if(MORAVOX_SANITIZE STREQUAL "fuzz")
    target_compile_options(moravox_juce PRIVATE -fno-sanitize-coverage=trace-cmp)
endif()

# UndefinedBehaviorSanitizer checks these two in our code only. JUCE's FLAC
# reader shifts negative samples left (defined since C++20, and what every
# compiler does); its WAV reader numbers the channels of a file with more than
# 128 past the end of its channel enum, a value it only uses as a bit index.
if(MORAVOX_SANITIZE STREQUAL "address" OR MORAVOX_SANITIZE STREQUAL "fuzz")
    target_compile_options(moravox_juce PRIVATE -fno-sanitize=shift-base,enum)
endif()
