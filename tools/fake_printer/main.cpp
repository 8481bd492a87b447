// A network receipt printer for trying the till on one machine: listens on 127.0.0.1 and appends
// every byte it receives to a file. Add a network printer at 127.0.0.1 and this port to the till.

#include "support/fake_printer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Turns the command line into one running printer. The port is checked first, then the output file
// is opened, then the port is bound, and the event loop starts only when all three have worked.
// Exit code 2 means a bad port argument, 1 a file or port that could not be had. After that, work
// is driven by signals, and the lambda prints a line on stdout when a connection closes.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrilo_fake_printer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays a network receipt printer on 127.0.0.1: every byte received is appended to a file."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (default 9100)."),
                                        QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption outOption(
        QStringLiteral("out"),
        QStringLiteral("File the received bytes are appended to (default received.bin)."),
        QStringLiteral("file"), QStringLiteral("received.bin"));
    parser.addOption(portOption);
    parser.addOption(outOption);
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false;
    // Parsed as a wider number so that 70000 reaches the range check; cast straight to quint16 it
    // would wrap to 4464.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "--port takes a number from 0 to 65535.\n";
        return 2;
    }
    fake_printer::FakePrinter printer;
    if (!printer.appendTo(parser.value(outOption))) {
        err << "Cannot open " << parser.value(outOption) << " for writing.\n";
        return 1;
    }
    if (!printer.listen(quint16(port))) {
        err << "Cannot listen on 127.0.0.1:" << port << ".\n";
        return 1;
    }
    // Capturing by reference holds because the printer lives on main's stack until exec() returns.
    QObject::connect(&printer, &fake_printer::FakePrinter::connectionClosed, &printer, [&] {
        const auto &jobs = printer.connections();
        QTextStream(stdout) << "job " << jobs.size() << ": " << jobs.last().size() << " bytes\n" << Qt::flush;
    });
    QTextStream(stdout) << "Fake printer on 127.0.0.1:" << printer.port() << ", writing to "
                        << parser.value(outOption) << "\n"
                        << Qt::flush;
    return app.exec();
}
