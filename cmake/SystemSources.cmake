# A file named for a system (Name_linux.cpp, Name_windows.cpp) is built only
# for that system: each platform layer's implementation of one interface, and
# the tests that need what only that system has.
function(moravox_keep_system_sources out_var)
    set(kept ${ARGN})
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        list(FILTER kept EXCLUDE REGEX "_linux\\.cpp$")
    endif()
    if(NOT WIN32)
        list(FILTER kept EXCLUDE REGEX "_windows\\.cpp$")
    endif()
    set(${out_var} ${kept} PARENT_SCOPE)
endfunction()
