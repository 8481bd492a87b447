# Build speed: a compiler cache when one is installed, and precompiled outside headers.
#
# ccache is optional: without it the build is the same, only slower. scripts/test sets its base
# folder to the checkout and leaves the folder out of the hash, so a fresh clone elsewhere reuses
# what an earlier build of the same sources compiled; the compile flags (sanitizers included) are
# part of every key.
find_program(TAVRILO_CCACHE ccache)
if(TAVRILO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TAVRILO_CCACHE})
endif()

# Each of the build's savings can be switched off, so that scripts/bench-build can measure the same
# sources built as they were before any of them (with TAVRILO_UNITY_BUILD=OFF,
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON, TAVRILO_LINKER_LLD=OFF, TAVRILO_LINKER_GOLD=OFF and the two
# options below OFF).
option(TAVRILO_QML_BYTECODE_ONLY "Debug builds compile QML to byte code only" ON)
option(TAVRILO_LEAN_MOC "Run moc without the compiler's own include folders" ON)

# The heavy outside headers every test reads. The library does without: its sources spend their
# time generating code, not parsing, and loading a large precompiled header cost them more than it
# saved. Only headers that change with a package upgrade belong here: a project header in this list
# would rebuild everything on each edit.
set(TAVRILO_PCH_HEADERS
    <algorithm> <chrono> <functional> <memory> <optional> <string> <utility> <vector>
    <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QHash>
    <QtCore/QList> <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QStringList>
    <QtCore/QTimer> <QtCore/QUrl> <QtCore/QVariant>
    <QtGui/QColor> <QtGui/QImage>
    <QtNetwork/QNetworkAccessManager> <QtNetwork/QNetworkReply>
    <QtQml/QQmlEngine> <QtQml/qqmlregistration.h>
    <QtQuick/QQuickItem>
    <qcoro/qcorotask.h> <qcoro/qcorotimer.h> <qcoro/qcoronetworkreply.h>
    <nlohmann/json.hpp>)

# Tests add the test framework and the fake service's server on top, and last the metatypes of
# outside types that tests compare or fetch: declared there, they come before every test source
# (see tests/support/outside_metatypes.h; it includes only outside headers). Found through the
# tests' include folder, so the precompiled header's text is the same in every checkout.
set(TAVRILO_TEST_PCH_HEADERS ${TAVRILO_PCH_HEADERS}
    <QtTest/QTest> <QtTest/QSignalSpy> <QtHttpServer/QHttpServer>
    <support/outside_metatypes.h>)

# ccache caches a compile that reads one of Clang's precompiled headers only when the header holds
# no timestamp; the build itself rebuilds a header whose sources changed.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# The sanitized test build links one shared library and a test executable per test: the gold linker
# does each in about half the time of the default one (app.so 17 s → 11 s, a test 1.4 s → 0.6 s).
# Release builds keep the default linker. Under Clang, gold warns of every local symbol of Clang's
# AddressSanitizer runtime, so Clang's own linker, lld, does the work where it is installed.
if(TAVRILO_SANITIZE)
    include(CheckLinkerFlag)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        check_linker_flag(CXX "-fuse-ld=lld" TAVRILO_LINKER_LLD)
    endif()
    if(TAVRILO_LINKER_LLD)
        add_link_options(-fuse-ld=lld)
    else()
        check_linker_flag(CXX "-fuse-ld=gold" TAVRILO_LINKER_GOLD)
        if(TAVRILO_LINKER_GOLD)
            add_link_options(-fuse-ld=gold)
        endif()
    endif()
endif()

# Unity build: a target's sources compile in batches, each parsing the Qt, QCoro and JSON headers
# and generating the shared templates once for all its files (the library then takes half the CPU
# time it took file by file). A batch holds files of one folder only, so a name that two files of
# one subsystem both declare at file level is found by those who work on that folder, and editing
# a file recompiles at most its batch. Generated sources (moc, QML type registrations) stay on their
# own. Each batch pays for those headers and templates again, so batches are large: the library's
# folders compiled whole (up to 32 sources) took a third less CPU time than 8 sources at a time,
# which counts most on a two-core machine building from nothing; an edit recompiles more.
#
# The batch files are written here rather than by CMake's UNITY_BUILD, which includes each source
# by its absolute path: a clone in another folder would then miss the compiler cache for every
# batch. Ours include each source relative to the batch file, so the same sources give the same
# batch in every checkout. A batch is rewritten only when its list of files changes.
option(TAVRILO_UNITY_BUILD "Compile each folder's sources in batches" ON)
# Most sources in one batch, unless a target asks for another size.
set(TAVRILO_UNITY_BATCH_SIZE 16)

# The batch a source of tavrilo_unity_by_folder joins is named by its folder (sets `key`).
macro(tavrilo_unity_batch_key source)
    get_filename_component(dir ${source} DIRECTORY)
    file(RELATIVE_PATH folder ${base_dir} ${dir})
    if(arg_ACROSS_FOLDERS)
        set(folder "")
    endif()
    string(MAKE_C_IDENTIFIER "x${arg_PREFIX}${folder}" key)
endmacro()

# tavrilo_unity_by_folder(<target> <base folder> <sources> [BATCH_HEADER <header>]
#                         [BATCH_SIZE <most sources>] [PREFIX <batch name prefix>] [ACROSS_FOLDERS])
# ACROSS_FOLDERS fills each batch in the order of the sources, whatever their folder: for sources
# that cannot clash by name.
# A source with the property TAVRILO_TEST_CASE_NAME is included with that name defined around it
# (see tests/test_case_registration.h). With BATCH_HEADER every batch starts by including that
# header, and the sources compile through batches of one when unity builds are off, so a source
# that relies on the header builds either way.
function(tavrilo_unity_by_folder target base_dir sources)
    cmake_parse_arguments(PARSE_ARGV 3 arg "ACROSS_FOLDERS" "BATCH_HEADER;BATCH_SIZE;PREFIX" "")
    if(TAVRILO_UNITY_BUILD AND arg_BATCH_SIZE)
        set(batch_size ${arg_BATCH_SIZE})
    elseif(TAVRILO_UNITY_BUILD)
        set(batch_size ${TAVRILO_UNITY_BATCH_SIZE})
    elseif(arg_BATCH_HEADER)
        set(batch_size 1)
    else()
        return()
    endif()
    set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
    # A folder's sources are shared out evenly between as few batches as hold them (17 sources make
    # 9 and 8, not 16 and 1), so no batch is left nearly empty to pay the headers' cost for one file.
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    foreach(source IN LISTS cpp_sources)
        tavrilo_unity_batch_key(${source})
        if(NOT DEFINED total_${key})
            set(total_${key} 0)
        endif()
        math(EXPR total_${key} "${total_${key}} + 1")
    endforeach()
    set(batches)
    foreach(source IN LISTS cpp_sources)
        tavrilo_unity_batch_key(${source})
        if(NOT DEFINED count_${key})
            set(count_${key} 0)
        endif()
        math(EXPR index "${count_${key}} * ((${total_${key}} + ${batch_size} - 1) / ${batch_size}) / ${total_${key}}")
        set(batch "${key}_${index}")
        list(APPEND batches ${batch})
        if(NOT DEFINED batch_${batch})
            set(batch_${batch} "")
            if(arg_BATCH_HEADER)
                set(batch_${batch} "#include \"${arg_BATCH_HEADER}\"\n")
            endif()
        endif()
        file(RELATIVE_PATH include ${batch_dir} ${source})
        get_source_file_property(case_name ${source} TARGET_DIRECTORY ${target} TAVRILO_TEST_CASE_NAME)
        if(case_name)
            string(APPEND batch_${batch} "#define TAVRILO_TEST_CASE_NAME \"${case_name}\"\n"
                "#include \"${include}\"\n#undef TAVRILO_TEST_CASE_NAME\n")
        else()
            string(APPEND batch_${batch} "#include \"${include}\"\n")
        endif()
        # Still part of the target (for the moc scan and the IDE), compiled only through its batch.
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
            PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR count_${key} "${count_${key}} + 1")
    endforeach()
    list(REMOVE_DUPLICATES batches)
    foreach(batch IN LISTS batches)
        file(CONFIGURE OUTPUT ${batch_dir}/${batch}.cpp CONTENT "${batch_${batch}}" @ONLY)
        target_sources(${target} PRIVATE ${batch_dir}/${batch}.cpp)
    endforeach()
    # Every file of a batch is an included file to GCC, which then reports each coroutine frame
    # or class that holds a type of the file's anonymous namespace: harmless inside one target.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# A target whose sources include their own moc output has an all but empty moc source: loading the
# precompiled headers for it cost 5 to 15 s a target (20 s and more on two cores) for nothing.
function(tavrilo_skip_pch_for_moc target)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The QML compiler writes each QML file's byte code as a C++ array in a source of its own, which
# includes Qt's private QML header: parsing that header took 4 s a file, against a few hundred
# milliseconds for the array, and the QML sources cost a sixth of the whole test build. Their
# generated sources compile in batches too; each declares its data in a namespace named after its
# file, so any number of them share a batch, whatever their folder: a batch per folder paid that
# header's parse once more for each of the two dozen QML folders. Called after qt_add_qml_module.
function(tavrilo_unity_qml_cache target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "/\\.rcc/qmlcache/.+_(qml|js|mjs)\\.cpp$")
    get_target_property(binary_dir ${target} BINARY_DIR)
    tavrilo_unity_by_folder(${target} ${binary_dir}/.rcc/qmlcache "${sources}"
        BATCH_SIZE 64 PREFIX qml_ ACROSS_FOLDERS)
endfunction()

# moc through a wrapper that leaves out the compiler's own include folders (see
# cmake/lean-moc.sh.in). Called once at the end of the top folder, when every target exists.
function(tavrilo_lean_moc)
    get_target_property(real_moc Qt6::moc IMPORTED_LOCATION)
    if(NOT TAVRILO_LEAN_MOC OR NOT real_moc OR NOT CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        return()
    endif()
    set(TAVRILO_REAL_MOC ${real_moc})
    list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES "' '" joined)
    set(TAVRILO_MOC_SKIPPED_DIRS "'${joined}'")
    set(wrapper ${CMAKE_BINARY_DIR}/lean-moc.sh)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/lean-moc.sh.in ${wrapper}
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE @ONLY)
    set(folders ${PROJECT_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
            endif()
        endforeach()
    endwhile()
endfunction()
