// The host program: one window, the application library loaded from data/, and the event loop.

#include "app/entry_points.h"
#include "runner/app_library.h"

#include <QGuiApplication>
#include <QQuickView>

#include <cstdio>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tavrilo"));
    QGuiApplication::setApplicationName(QStringLiteral("Tavrilo POS"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.48+49"));

    AppLibrary library(QCoreApplication::applicationDirPath());
    auto entry = library.entryPoint(appMainSymbol);
    if (!entry) {
        std::fprintf(stderr, "tavrilo_pos: cannot load the application library: %s\n",
                     qPrintable(library.errorString()));
        return 1;
    }

    QQuickView view;
    view.setTitle(QStringLiteral("Tavrilo"));
    view.setPosition(10, 10);
    view.resize(1366, 768);
    if (entry(&view, argc, argv) != 0) return 1;

    // Development and benchmark aid: leave once the first frame is on screen.
    if (qEnvironmentVariableIsSet("TAVRILO_EXIT_AFTER_FIRST_FRAME")) {
        QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [] { QCoreApplication::exit(0); },
                         Qt::QueuedConnection);
    }
    view.show();
    return app.exec();
}
