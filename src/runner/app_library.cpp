/*
 * Finds the application library and resolves entry points in it.
 */
#include "runner/app_library.h"

#include <QDir>

AppLibrary::AppLibrary(const QString &libraryPath) : m_library(libraryPath) {}

QString AppLibrary::pathIn(const QString &programDir) {
    return QDir(programDir).absoluteFilePath(QStringLiteral("data/app.so"));
}

AppLibrary::EntryPoint AppLibrary::entryPoint(const char *symbol) {
    // Loading waits for the first lookup; later lookups reuse the loaded library, and a failed
    // load is tried again.
    if (!m_library.isLoaded() && !m_library.load()) return nullptr;
    return reinterpret_cast<EntryPoint>(m_library.resolve(symbol));
}
