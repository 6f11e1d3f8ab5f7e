# Run at build time (cmake -P): writes the version-control description of the
# source tree into a header, touching it only when the description changed.
#   -DSOURCE_DIR=<tree> -DOUTPUT=<header> -DVERSION=<application version>
# Outside a git checkout, or without git, the description is empty and the
# application shows its fallback build tag.

set(description "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE not_a_checkout ERROR_QUIET)
    # Only a checkout of this tree counts, not one that merely contains it.
    if(NOT not_a_checkout AND EXISTS "${SOURCE_DIR}/.git")
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --long --dirty --match "V*"
                        OUTPUT_VARIABLE description OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE no_tag ERROR_QUIET)
        if(no_tag)
            # No release tag yet: the same shape, counted from the first commit.
            execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-list --count HEAD
                            OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=7
                            OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                            RESULT_VARIABLE no_commit ERROR_QUIET)
            if(no_commit OR commit STREQUAL "")
                set(description "")
            else()
                set(description "V${VERSION}-${count}-g${commit}")
            endif()
        endif()
    endif()
endif()

# Only the characters a description can hold, so the header stays valid C++.
string(REGEX REPLACE "[^A-Za-z0-9._-]" "" description "${description}")
set(content "#pragma once\n#define MORAVOX_BUILD_DESCRIPTION \"${description}\"\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
else()
    set(old "")
endif()
if(NOT old STREQUAL content)
    file(WRITE ${OUTPUT} "${content}")
endif()
