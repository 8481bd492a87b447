// The host program: one copy per user, one window, the application library loaded from data/, and
// the event loop.

#include "runner/app_library.h"
#include "runner/command_line.h"
#include "runner/host_window.h"
#include "runner/single_instance.h"

#include <QGuiApplication>

#include <cstdio>

namespace {
const QString windowTitle = QStringLiteral("Tavrilo");
} // namespace

int main(int argc, char **argv) {
    SingleInstance instance;
    if (!instance.claim()) {
        // Another copy runs: ask it to come forward and leave; nothing else of the program runs.
        QCoreApplication app(argc, argv);
        QObject::connect(&instance, &SingleInstance::requestDelivered, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        instance.askFirstCopyToActivate();
        QCoreApplication::exec();
        return 0;
    }

    // Taken before Qt removes the options it recognises: the application gets the command line as given.
    EngineProject project{QString(), CommandLineArguments(argc, argv)};

    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Tavrilo"));
    QGuiApplication::setApplicationName(QStringLiteral("Tavrilo POS"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.48+49"));
    // The process ends with the main window, not with the last window (a customer display may stay).
    QGuiApplication::setQuitOnLastWindowClosed(false);

    project.libraryPath = AppLibrary::pathIn(QCoreApplication::applicationDirPath());
    HostWindow window(std::move(project));
    if (!window.open(windowTitle, QPoint(10, 10), QSize(1366, 768))) {
        std::fprintf(stderr, "tavrilo_pos: cannot open the main window: %s\n",
                     qPrintable(window.errorString()));
        return 1;
    }
    window.setQuitWhenClosed(true);

    instance.listen();
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [] { HostWindow::activateWindowTitled(windowTitle); });

    // Development and benchmark aid: leave once the first frame is on screen.
    if (qEnvironmentVariableIsSet("TAVRILO_EXIT_AFTER_FIRST_FRAME")) {
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &app, [] { QCoreApplication::exit(0); },
            Qt::QueuedConnection);
    }
    QGuiApplication::exec();
    return 0;
}
