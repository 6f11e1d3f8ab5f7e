# Applied to everything we compile (JUCE included) so that ThreadSanitizer sees
# every lock and atomic.
if(MORAVOX_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(MORAVOX_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT MORAVOX_SANITIZE STREQUAL "")
    message(FATAL_ERROR "MORAVOX_SANITIZE must be empty, 'address' or 'thread'")
endif()
