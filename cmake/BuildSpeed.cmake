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
