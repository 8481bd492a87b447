// The local service program: plays the central service on 127.0.0.1 for a till on the same machine.

#include "local_service/local_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>

namespace {

// Serves both as the default of --port and in its help text, so the two can't disagree.
constexpr quint16 defaultPort = 8787;

// Flushes after each text, because output to a pipe is otherwise held back in blocks and a script
// waiting for the address line would hang.
void print(FILE *stream, const QString &text) {
    std::fputs(qPrintable(text), stream);
    std::fflush(stream);
}

} // namespace

// Checks the options, builds the service, listens, announces the address and then runs the event
// loop. It exits with 2 for unusable options and 1 when the service can't start or listen.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrilo_local_service"));
    // The demo data and the readme are looked for beside the program, not in the working
    // directory. Qt knows that folder only once the application object exists.
    const QDir here(QCoreApplication::applicationDirPath());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the central service of the Tavrilo till on 127.0.0.1, for trying the till by hand."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0 picks a free one; default %1).").arg(defaultPort),
        QStringLiteral("port"), QString::number(defaultPort));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The demo data file."),
                                        QStringLiteral("file"),
                                        here.filePath(QStringLiteral("demo_data.json")));
    const QCommandLineOption stateOption(
        QStringLiteral("state"),
        QStringLiteral("Keep pairings, sessions and drawers in this file across restarts."),
        QStringLiteral("file"));
    const QCommandLineOption approveOption(
        QStringLiteral("approve-after"),
        QStringLiteral(
            "Seconds before a waiting registration is approved (0: only by the operator; default 10)."),
        QStringLiteral("seconds"), QStringLiteral("10"));
    parser.addOptions({portOption, dataOption, stateOption, approveOption});
    // Answers --help and unknown options itself by ending the program, so the code below sees only
    // options that parsed.
    parser.process(app);

    // The conversion refuses text and negative ports, but 70000 still fits a uint; without the
    // range check the later cast to 16 bits would turn it into 4464.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    bool approveOk = false;
    const int approveAfter = parser.value(approveOption).toInt(&approveOk);
    if (!portOk || port > 65535 || !approveOk) {
        print(stderr, QStringLiteral(
                          "The port is a number up to 65535 and the approval delay a number of seconds.\n"));
        return 2;
    }

    local_service::Options options;
    options.dataFile = parser.value(dataOption);
    options.stateFile = parser.value(stateOption);
    options.approveAfter = std::chrono::seconds(approveAfter);

    std::unique_ptr<local_service::LocalService> service;
    // The constructor reports failure by throwing; caught here, it becomes a readable message and
    // an exit code instead of an abort.
    try {
        service = std::make_unique<local_service::LocalService>(options);
    } catch (const std::exception &error) {
        print(
            stderr,
            QStringLiteral("The local service cannot start: %1\n").arg(QString::fromLocal8Bit(error.what())));
        return 1;
    }
    // A return of 0 means listening failed. With --port 0 the real port is known only afterwards,
    // so the texts below ask the service for it rather than using the option.
    if (service->listenOnLoopback(static_cast<quint16>(port)) == 0) {
        print(stderr,
              QStringLiteral("The local service cannot listen on 127.0.0.1:%1; is it running already?\n")
                  .arg(port));
        return 1;
    }

    // The first line names the address; scripts and tests read it to find a port picked with --port 0.
    print(stdout, QStringLiteral("Tavrilo local service at %1\n").arg(service->baseUrl().toString()));
    // The readme is optional: if it can't be opened, the service runs on without it. Its
    // placeholder port is replaced, so the addresses shown can be used as they are.
    QFile readme(here.filePath(QStringLiteral("DEMO_README.md")));
    if (readme.open(QIODevice::ReadOnly))
        print(stdout, QString::fromUtf8(readme.readAll())
                              .replace(QStringLiteral("127.0.0.1:PORT"),
                                       QStringLiteral("127.0.0.1:%1").arg(service->port())) +
                          QLatin1Char('\n'));

    // Connected before the event loop starts, so the first request is logged too. Status 0 stands
    // for a request dropped without an answer.
    QObject::connect(service.get(), &local_service::LocalService::answered,
                     [](const QString &method, const QString &path, int status) {
                         print(stdout, status == 0
                                           ? QStringLiteral("%1 %2 dropped\n").arg(method, path)
                                           : QStringLiteral("%1 %2 %3\n").arg(method, path).arg(status));
                     });
    // The service is declared after the application object and so is destroyed before it, as Qt
    // objects with sockets need.
    return app.exec();
}
