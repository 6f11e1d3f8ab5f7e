# The manifest every Windows program of ours carries: long paths, UTF-8 as the
# code page of narrow calls, Windows 10 and later.
function(moravox_add_windows_manifest target)
    if(WIN32)
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/resources/windows/manifest.rc)
        set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/windows/manifest.rc APPEND PROPERTY
            OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/resources/windows/moravox.manifest)
    endif()
endfunction()

# The application's icon, for juce_add_gui_app on Windows.
set(moravox_app_icon_arguments)
if(WIN32)
    set(moravox_app_icon_arguments ICON_BIG ${CMAKE_SOURCE_DIR}/resources/desktop/moravox.svg)
endif()
