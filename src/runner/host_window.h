#pragma once

// The till's one top-level window. It loads the application library, hands itself to the library's
// entry point, and shows itself at the placement saved when it last closed.

#include "runner/app_library.h"
#include "runner/window_placement.h"

#include <QByteArray>
#include <QList>
#include <QQuickView>
#include <QString>

#include <vector>

// What the window needs to start the application.
struct EngineProject {
    // Absolute path of the application library.
    QString libraryPath;
    // Handed to the entry point: the program's arguments after its name, as UTF-8.
    QList<QByteArray> arguments;
};

class HostWindow : public QQuickView {
    Q_OBJECT

public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

    // Creates the window hidden at `origin` and `size` (logical pixels) with the application in it;
    // it shows itself once the event loop runs. False when the library or its window content cannot
    // be had (see errorString).
    bool open(const QString &title, const QPoint &origin, const QSize &size);
    // When set, closing the window ends the event loop, whatever other windows are open.
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }
    QString errorString() const { return m_errorString; }

    // Restores the window titled `title` if it is minimised and brings it to the front; false when
    // there is no such window.
    static bool activateWindowTitled(const QString &title);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool onOpened();
    void onClosing();

    EngineProject m_project;
    // The entry point receives pointers into m_project.arguments, kept for the window's life.
    std::vector<char *> m_argv;
    AppLibrary m_library;
    NormalGeometryTracker *m_normalGeometry;
    QString m_errorString;
    bool m_quitWhenClosed = false;
    bool m_opened = false;
    bool m_shown = false;
};
