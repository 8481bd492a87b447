# Reads the `#include "…"` lines of the till's sources and fails on an include that reaches up a
# layer, or on two feature folders that include each other. Run as a test:
#     cmake -DSOURCE_DIR=<checkout>/src -P cmake/LayeringCheck.cmake
#
# The layers, bottom up (a file includes only its own layer and those below):
#   0 core      src/core, and the registry with its state values (src/app: registry, derived
#               values, app-wide states, the restart that owns the registry)
#   1 platform  src/platform
#   2 data      src/data
#   3 domain    src/domain, the sale model every feature shares
#   4 screen kit  the rest of src/app: theme, layout, notices, dialogs, pages, row models
#   5 features  src/features/<area>
#   6 entry points  src/app/entry_points and the host program, src/runner
# An include with no folder in it names a file of the including file's own folder.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "LayeringCheck: give -DSOURCE_DIR=<checkout>/src")
endif()

# Includes that may reach up or across for now, each with its reason: "<file> -> <included>".
set(known_upward_includes)
# Pairs of feature folders that may include each other for now: "<area> <-> <area>" (in name order).
set(known_feature_pairs)

set(registry_files app/registry.h app/registry.cpp app/derived_value.h app/app_state.h
    app/app_restart.h app/app_restart.cpp)
set(layer_names core platform data domain "screen kit" features "entry points")

# Sets `${out_layer}` to the layer of a path below src, and `${out_area}` to its feature folder
# ("" outside src/features).
function(tavrilo_layer_of path out_layer out_area)
    set(area "")
    if(path IN_LIST registry_files OR path MATCHES "^core/")
        set(layer 0)
    elseif(path MATCHES "^platform/")
        set(layer 1)
    elseif(path MATCHES "^data/")
        set(layer 2)
    elseif(path MATCHES "^domain/")
        set(layer 3)
    elseif(path MATCHES "^app/entry_points\\." OR path MATCHES "^runner/")
        set(layer 6)
    elseif(path MATCHES "^app/")
        set(layer 4)
    elseif(path MATCHES "^features/([^/]+)/")
        set(layer 5)
        set(area "${CMAKE_MATCH_1}")
    else()
        set(layer "")
    endif()
    set(${out_layer} "${layer}" PARENT_SCOPE)
    set(${out_area} "${area}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)
set(faults)
set(feature_arrows)
foreach(source IN LISTS sources)
    tavrilo_layer_of(${source} from_layer from_area)
    if(from_layer STREQUAL "")
        list(APPEND faults "${source}: in no layer; give its folder one in cmake/LayeringCheck.cmake")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS include_lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
        if(NOT included MATCHES "/")
            continue()
        endif()
        # Generated and outside headers (moc output, Qt's private headers) are not ours to place.
        if(NOT EXISTS ${SOURCE_DIR}/${included})
            continue()
        endif()
        tavrilo_layer_of(${included} to_layer to_area)
        if(to_layer STREQUAL "")
            continue()
        endif()
        if("${source} -> ${included}" IN_LIST known_upward_includes)
            continue()
        endif()
        if(to_layer GREATER from_layer)
            list(GET layer_names ${from_layer} from_name)
            list(GET layer_names ${to_layer} to_name)
            list(APPEND faults "${source} (${from_name}) includes ${included} (${to_name}), a layer above it")
        elseif(from_area AND to_area AND NOT from_area STREQUAL to_area)
            list(APPEND feature_arrows "${from_area}>${to_area}")
            set(example_${from_area}_${to_area} "${source} -> ${included}")
        endif()
    endforeach()
endforeach()

list(REMOVE_DUPLICATES feature_arrows)
foreach(arrow IN LISTS feature_arrows)
    string(REPLACE ">" ";" ends "${arrow}")
    list(GET ends 0 a)
    list(GET ends 1 b)
    if(a STRGREATER_EQUAL b OR NOT "${b}>${a}" IN_LIST feature_arrows)
        continue()
    endif()
    if("${a} <-> ${b}" IN_LIST known_feature_pairs)
        continue()
    endif()
    list(APPEND faults
         "features/${a} and features/${b} include each other: ${example_${a}_${b}}, and ${example_${b}_${a}}")
endforeach()

if(faults)
    list(LENGTH faults count)
    list(JOIN faults "\n  " listed)
    message(FATAL_ERROR "${count} include(s) against the layers (core, platform, data, domain, "
                        "screen kit, features, entry points):\n  ${listed}")
endif()
list(LENGTH sources checked)
message(STATUS "Layers hold: ${checked} sources checked")
