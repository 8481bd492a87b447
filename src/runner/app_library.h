#pragma once

// Loads the application library from the "data" folder beside the program, by absolute path, so
// neither the working directory nor LD_LIBRARY_PATH can put another library in its place.

#include <QLibrary>
#include <QString>

class QQuickView;

class AppLibrary {
public:
    using EntryPoint = int (*)(QQuickView *, int, char **);

    explicit AppLibrary(const QString &libraryPath);

    // The library's absolute path for a program in `programDir`.
    static QString pathIn(const QString &programDir);

    // Resolves an entry point by name; null (with errorString) when the library or symbol is missing.
    EntryPoint entryPoint(const char *symbol);
    QString errorString() const { return m_library.errorString(); }

private:
    QLibrary m_library;
};
