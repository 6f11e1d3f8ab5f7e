# Applied to everything we compile (JUCE included) so that ThreadSanitizer sees
# every lock and atomic.
# JUCE opens libX11 at run time and closes it at exit, before the leak check:
# what X keeps in its globals would then read as leaked. Linked in, it stays.
set(MORAVOX_KEEP_X11_LOADED "LINKER:--push-state,--no-as-needed,-lX11,--pop-state")

if(MORAVOX_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined ${MORAVOX_KEEP_X11_LOADED})
elseif(MORAVOX_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(MORAVOX_SANITIZE STREQUAL "fuzz")
    # libFuzzer harnesses (fuzz/): everything instrumented for coverage and
    # checked by AddressSanitizer and UndefinedBehaviorSanitizer. Clang only.
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "MORAVOX_SANITIZE=fuzz needs clang (CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT MORAVOX_SANITIZE STREQUAL "")
    message(FATAL_ERROR "MORAVOX_SANITIZE must be empty, 'address', 'thread' or 'fuzz'")
endif()
