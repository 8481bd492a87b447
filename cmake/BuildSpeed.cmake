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

# The heavy outside headers every test reads. The library does without: its sources spend their time
# generating code, not parsing, and loading a large precompiled header cost them more than it saved. Only headers that change with a
# package upgrade belong here: a project header in this list would rebuild everything on each edit.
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

# Tests add the test framework and the fake service's server on top.
set(TAVRILO_TEST_PCH_HEADERS ${TAVRILO_PCH_HEADERS}
    <QtTest/QTest> <QtTest/QSignalSpy> <QtHttpServer/QHttpServer>)

# The sanitized test build links one shared library and a test executable per test: the gold linker
# does each in about half the time of the default one (app.so 17 s → 11 s, a test 1.4 s → 0.6 s).
# Release builds keep the default linker.
if(TAVRILO_SANITIZE)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=gold" TAVRILO_LINKER_GOLD)
    if(TAVRILO_LINKER_GOLD)
        add_link_options(-fuse-ld=gold)
    endif()
endif()

# Unity build: a target's sources compile in small batches, each parsing the Qt, QCoro and JSON
# headers and generating the shared templates once for all its files (the library then takes half
# the CPU time it took file by file). A batch holds files of one folder only, so a name that two
# files of one subsystem both declare at file level is found by those who work on that folder, and
# editing a file recompiles at most its batch. Generated sources (moc, QML type registrations)
# stay on their own.
option(TAVRILO_UNITY_BUILD "Compile each folder's sources in batches" ON)
set(TAVRILO_UNITY_BATCH_SIZE 8 CACHE STRING "Most sources in one unity batch")

function(tavrilo_unity_by_folder target base_dir sources)
    if(NOT TAVRILO_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(dir ${source} DIRECTORY)
        file(RELATIVE_PATH folder ${base_dir} ${dir})
        string(MAKE_C_IDENTIFIER "x${folder}" key)
        if(NOT DEFINED count_${key})
            set(count_${key} 0)
        endif()
        math(EXPR batch "${count_${key}} / ${TAVRILO_UNITY_BATCH_SIZE}")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
            PROPERTIES UNITY_GROUP "${key}_${batch}")
        math(EXPR count_${key} "${count_${key}} + 1")
    endforeach()
    # Every file of a batch is an included file to GCC, which then reports each coroutine frame
    # or class that holds a type of the file's anonymous namespace: harmless inside one target.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
