// The customer display's process as the till's host program starts it (`--as-customer-display
// <screen>`), the same window on the same library, with a report for the test that drives the
// till: whenever the texts the customer can see change, it saves the window as a PNG and appends one
// line to the file named by TAVRILO_DISPLAY_REPORT, flushed at once:
//
//     <pid> TAB <screen> TAB <full|window> TAB <width>x<height> TAB <PNG path> TAB <text> | <text> ...
//
// Exit status 1 when the window cannot be shown.

#include "runner/app_library.h"
#include "runner/command_line.h"
#include "runner/customer_display_choice.h"
#include "runner/customer_display_window.h"
#include "support/qml_harness.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv) {
    const QList<QByteArray> arguments = CommandLineArguments(argc, argv);
    QGuiApplication app(argc, argv);
    const auto screen = optionValue(arguments, customerDisplayWindowOption);
    CustomerDisplayWindow window(AppLibrary::pathIn(QCoreApplication::applicationDirPath() + u"/.."_qs));
    if (!screen || !window.open(*screen)) {
        std::fprintf(stderr, "customer_display_driver: %s\n", qPrintable(window.errorString()));
        return 1;
    }

    QString shots = qEnvironmentVariable("TAVRILO_SCREENSHOT_DIR");
    if (shots.isEmpty()) shots = QDir::tempPath() + u"/tavrilo-screenshots"_qs;
    QDir().mkpath(shots);
    QFile report(qEnvironmentVariable("TAVRILO_DISPLAY_REPORT"));
    if (!report.open(QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "customer_display_driver: no report file\n");
        return 1;
    }
    QString reported;
    int frames = 0;
    const auto reportIfChanged = [&] {
        const QString shown = visibleTexts(window.contentItem()).join(u" | "_qs);
        if (shown == reported) return;
        reported = shown;
        const QString png = QDir(shots).filePath(
            u"customer-display-%1-%2.png"_qs.arg(QCoreApplication::applicationPid()).arg(++frames));
        window.grabWindow().save(png);
        const bool full = window.windowStates() & Qt::WindowFullScreen;
        const QString line = u"%1\t%2\t%3\t%4x%5\t%6\t%7\n"_qs.arg(QCoreApplication::applicationPid())
                                 .arg(window.screen()->name(), full ? u"full"_qs : u"window"_qs)
                                 .arg(window.width())
                                 .arg(window.height())
                                 .arg(png, shown);
        report.write(line.toUtf8());
        report.flush();
    };
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, reportIfChanged, Qt::QueuedConnection);
    return QGuiApplication::exec();
}
