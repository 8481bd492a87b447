# Fails when a C++ source of the till, its tests, benchmarks or tools differs from what the project's
# .clang-format makes of it. Run as a test:
#     cmake -DSOURCE_DIR=<checkout> [-DCLANG_FORMAT=<program>] -P cmake/FormatCheck.cmake
# To format a file: clang-format -i <file>

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "FormatCheck: give -DSOURCE_DIR=<checkout>")
endif()
if(NOT CLANG_FORMAT)
    find_program(CLANG_FORMAT NAMES clang-format clang-format-14 REQUIRED)
endif()

set(sources)
foreach(folder src tests bench tools)
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)

# In batches, so that the command lines stay short and the program starts a few dozen times only.
set(drifted)
set(batch)
list(LENGTH sources total)
set(index 0)
foreach(source IN LISTS sources)
    list(APPEND batch ${source})
    math(EXPR index "${index} + 1")
    list(LENGTH batch size)
    if(size EQUAL 40 OR index EQUAL total)
        execute_process(COMMAND ${CLANG_FORMAT} --dry-run ${batch}
                        WORKING_DIRECTORY ${SOURCE_DIR}
                        ERROR_VARIABLE report RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "FormatCheck: ${CLANG_FORMAT} failed:\n${report}")
        endif()
        string(REGEX MATCHALL "[^\n]+: warning: code should be clang-formatted" warnings "${report}")
        foreach(warning IN LISTS warnings)
            string(REGEX REPLACE "^([^:]+):.*$" "\\1" file "${warning}")
            list(APPEND drifted ${file})
        endforeach()
        set(batch)
    endif()
endforeach()

if(drifted)
    list(REMOVE_DUPLICATES drifted)
    list(LENGTH drifted count)
    list(JOIN drifted "\n  " listed)
    message(FATAL_ERROR "${count} of ${total} file(s) differ from .clang-format "
                        "(clang-format -i <file> mends each):\n  ${listed}")
endif()
message(STATUS "Formatted: ${total} files checked")
