# Ninja keeps moc's output of a target up to date only for headers it has seen before: a header
# that a source glob newly brings in is left out until moc runs again. When the globbed list of a
# target changes, drop the target's moc timestamp so the next build runs moc over everything.
function(tavrilo_moc_follows_glob target sources)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    set(previous "")
    if(EXISTS ${list_file})
        file(READ ${list_file} previous)
    endif()
    if(NOT previous STREQUAL "${sources}")
        file(WRITE ${list_file} "${sources}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()
