// The host program: one copy per user, one window, the application library loaded from data/, and
// the event loop. Started again with `--as-customer-display <screen>` it is the customer display of
// the copy that started it instead: its window full screen on that screen, and nothing else.

#include "core/private_socket.h"
#include "runner/app_library.h"
#include "runner/command_line.h"
#include "runner/customer_display_choice.h"
#include "runner/customer_display_host.h"
#include "runner/customer_display_window.h"
#include "runner/host_window.h"
#include "runner/single_instance.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace {
const QString windowTitle = QStringLiteral("Tavrilo");

void nameTheApplication() {
    QGuiApplication::setOrganizationName(QStringLiteral("Tavrilo"));
    QGuiApplication::setApplicationName(QStringLiteral("Tavrilo POS"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.48+49"));
}

int runCustomerDisplay(int argc, char **argv, const QString &screen) {
    QGuiApplication app(argc, argv);
    nameTheApplication();
    CustomerDisplayWindow window(AppLibrary::pathIn(QCoreApplication::applicationDirPath()));
    if (!window.open(screen)) {
        std::fprintf(stderr, "tavrilo_pos: cannot show the customer display: %s\n",
                     qPrintable(window.errorString()));
        return 1;
    }
    return QGuiApplication::exec();
}
} // namespace

int main(int argc, char **argv) {
    // Taken before Qt removes the options it recognises: the application gets the command line as given.
    EngineProject project{QString(), CommandLineArguments(argc, argv)};
    // The display's process is started by the till's own copy, and is no second copy of the till.
    if (const auto screen = optionValue(project.arguments, customerDisplayWindowOption))
        return runCustomerDisplay(argc, argv, *screen);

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

    QGuiApplication app(argc, argv);
    nameTheApplication();
    // The process ends with the main window, not with the last window (a customer display may stay).
    QGuiApplication::setQuitOnLastWindowClosed(false);

    QSettings settings;
    CustomerDisplayHost display(
        chooseCustomerDisplay(settings, optionValue(project.arguments, customerDisplayOption)),
        QCoreApplication::applicationFilePath());
    // Before the application starts: the till reads where to meet its display when it first sells.
    // Without a private folder to meet in, no display is started.
    const bool displayed = display.offerChannel(private_socket::runtimeFolder());

    project.libraryPath = AppLibrary::pathIn(QCoreApplication::applicationDirPath());
    HostWindow window(std::move(project));
    if (!window.open(windowTitle, QPoint(10, 10), QSize(1366, 768))) {
        std::fprintf(stderr, "tavrilo_pos: cannot open the main window: %s\n",
                     qPrintable(window.errorString()));
        return 1;
    }
    window.setQuitWhenClosed(true);
    // Once the window has taken its place, whose screen the display keeps clear of.
    if (displayed) QTimer::singleShot(0, &display, [&display, &window] { display.follow(window); });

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
