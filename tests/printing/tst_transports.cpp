/*
 * Checks how a print job leaves the till by each kind of transport, and which failure comes back
 * when it cannot. Raw network printing runs over real sockets to a fake printer on this machine,
 * so connecting, retrying, breaking off and closing happen for real. Jobs for the print system go
 * to a fake spooler that records them. Each test builds its own printer or spooler and shares no
 * state with the others. Status words and print system states are checked as plain conversions,
 * with no transport involved.
 */
#include "features/printing/network_transport.h"
#include "features/printing/transport.h"
#include "features/printing/usb_transport.h"
#include "platform/cups_spooler.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/fake_spooler.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cups/ipp.h>

using fake_printer::FakePrinter;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The failure a task ended in; none when it succeeded.
template <class T> std::optional<PrintFailure> failureOf(QCoro::Task<T> task) {
    // A task reports failure by throwing, and awaitTask runs it to its end, so the exception
    // surfaces here. Any other exception type passes through, so it is not mistaken for a print
    // failure.
    try {
        awaitTask(std::move(task));
    } catch (const PrintFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

// A device that takes `budget` bytes and refuses the rest.
class ShortDevice final : public QIODevice {
public:
    // Opened here because QIODevice::write refuses a device that is not open before it ever
    // reaches writeData.
    explicit ShortDevice(qint64 budget) : m_budget(budget) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    QByteArray taken;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A write that crosses the budget is taken in part and reports the smaller count; the next one
    // gets -1. With a budget of 2, writing "abc" returns 2 and keeps "ab", then the "c" is
    // refused. The caller therefore has to look at the returned count, not just at the sign.
    qint64 writeData(const char *data, qint64 size) override {
        const qint64 room = m_budget - taken.size();
        if (room <= 0) return -1;
        const qint64 n = std::min(room, size);
        taken.append(data, n);
        return n;
    }

private:
    qint64 m_budget;
};

// The fields not set here keep their defaults, so a test adds just what its kind of printer needs,
// such as the mac below.
LocalPrinter printerOf(PrintTransport transport, QString paper = u"80mm"_s) {
    return {.id = u"p1"_s, .transport = transport, .paper = std::move(paper)};
}

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, which then runs once per
// row. Column types must match those in QFETCH exactly, which is why statuses are cast to int and
// byte counts to qint64.
class TestTransports : public QObject {
    Q_OBJECT
private slots:
    // Several words may share one status: "preparing" counts as ready and a missing black mark as
    // paper out. A word not in the list and a null string both end as unknown, not as an error.
    void statusWordsAndMessages_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("status");
        QTest::newRow("ready") << u"ready"_s << int(PrinterStatus::ready);
        QTest::newRow("preparing") << u"preparing"_s << int(PrinterStatus::ready);
        QTest::newRow("paper_out") << u"paper_out"_s << int(PrinterStatus::paperOut);
        QTest::newRow("no_black_mark") << u"no_black_mark"_s << int(PrinterStatus::paperOut);
        QTest::newRow("cover_open") << u"cover_open"_s << int(PrinterStatus::coverOpen);
        QTest::newRow("cutter_jammed") << u"cutter_jammed"_s << int(PrinterStatus::cutterJammed);
        QTest::newRow("paused") << u"paused"_s << int(PrinterStatus::paused);
        QTest::newRow("unlisted") << u"warming_up"_s << int(PrinterStatus::unknown);
        QTest::newRow("none") << QString() << int(PrinterStatus::unknown);
    }
    void statusWordsAndMessages() {
        QFETCH(QString, word);
        QFETCH(int, status);
        QCOMPARE(int(PrinterStatus::from(word)), status);
    }

    // The exact wording is pinned, because these texts are what a person reads. A failure built
    // from a status alone falls back on default words for it ("Not reachable"); a message passed
    // in replaces them, while the status name stays in front ("paperOut: Jammed").
    void theSpoolerSpeaksOfThePrintSystem() {
        QCOMPARE(PrinterStatus(PrinterStatus::paused).message(),
                 u"Paused in the print system \u2014 jobs are waiting"_s);
        QCOMPARE(PrinterStatus(PrinterStatus::overheated).message(), u"Too hot \u2014 let it cool"_s);
        QCOMPARE(PrintTransport(PrintTransport::usb).label(), u"USB (this computer)"_s);
        QCOMPARE(PrintFailure(PrinterStatus::unreachable).text(),
                 u"PrintFailure(unreachable: Not reachable)"_s);
        QCOMPARE(PrintFailure(PrinterStatus::paperOut, u"Jammed"_s).text(),
                 u"PrintFailure(paperOut: Jammed)"_s);
    }

    void kindsNotPrintedHereSayWhere_data() {
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("probed"); // -1: the probe fails too, with the same failure
        QTest::newRow("browser") << int(PrintTransport::browser)
                                 << u"This printer prints from the web POS, not from the app."_s
                                 << int(PrinterStatus::unsupported);
        QTest::newRow("sunmi cloud")
            << int(PrintTransport::sunmiCloud)
            << u"The server sends this printer its jobs \u2014 nothing to do on the till."_s
            << int(PrinterStatus::unsupported);
        // The one row whose probe throws instead of returning a status, hence the -1.
        QTest::newRow("bluetooth") << int(PrintTransport::bluetooth)
                                   << u"Bluetooth printing runs in the Tavrilo Android app."_s << -1;
        QTest::newRow("sunmi built-in")
            << int(PrintTransport::sunmiInner) << u"The built-in printer runs in the Tavrilo Android app."_s
            << int(PrinterStatus::unsupported);
        QTest::newRow("zcs built-in")
            << int(PrintTransport::zcsInner) << u"The built-in printer runs in the Tavrilo Android app."_s
            << int(PrinterStatus::unsupported);
    }
    void kindsNotPrintedHereSayWhere() {
        QFETCH(int, transport);
        QFETCH(QString, message);
        QFETCH(int, probed);
        LocalPrinter printer = printerOf(PrintTransport::Value(transport));
        // Set for all rows, so that the bluetooth row is answered as a printer that has an
        // address; the other rows expect the same result whatever it is.
        printer.mac = u"AA:BB:CC:DD:EE:FF"_s;
        const auto made = transportFor(printer, std::make_shared<FakeSpooler>());
        // Sending must throw for all of these kinds. Making the transport does not: transportFor
        // hands one back even for a printer that cannot print here.
        const std::optional<PrintFailure> failure = failureOf(made->send("x", 1));
        QVERIFY(failure);
        QCOMPARE(int(failure->status()), int(PrinterStatus::unsupported));
        QCOMPARE(failure->message(), message);
        if (probed >= 0) {
            QCOMPARE(int(awaitTask(made->probe())), probed);
        } else {
            // The probe must give the same message as the send, so the user reads one reason
            // whichever was tried first.
            const std::optional<PrintFailure> probing = failureOf(made->probe());
            QVERIFY(probing);
            QCOMPARE(probing->message(), message);
        }
    }

    void aRefusedPrinterIsTriedThreeTimes() {
        FakePrinter printer;
        QVERIFY(printer.listen());
        // Listening first gets a free port from the system; closing it again leaves a port where
        // nothing answers, so connections are refused at once instead of timing out.
        const quint16 port = printer.port();
        printer.stopListening();
        // Refused at about 0 s and 0.8 s; the third attempt comes at about 1.6 s.
        QTimer::singleShot(1200ms, &printer, [&] { QVERIFY(printer.listen(port)); });
        // Made with the default options, since the default pause of 0.8 s is what the times here
        // rest on. The printer comes back at 1.2 s, midway between the second and third attempts,
        // which leaves about 0.4 s of slack on either side.
        NetworkPrinterTransport transport(u"127.0.0.1"_s, port);
        QElapsedTimer clock;
        clock.start();
        awaitTask(transport.send("receipt", 1));
        // Two pauses of 800 ms make 1600. A shorter time would mean that an attempt came early or
        // that a pause was skipped.
        QVERIFY2(clock.elapsed() >= 1600, qPrintable(QString::number(clock.elapsed())));
        // The send can finish before the fake printer has seen the connection close, so this waits
        // for the close; the bytes are complete only after it.
        QTRY_COMPARE(printer.closedCount(), 1);
        QCOMPARE(printer.received(), QByteArray("receipt"));
    }

    void refusedThreeTimesFailsWithTheSystemsReason() {
        FakePrinter printer;
        QVERIFY(printer.listen());
        const quint16 port = printer.port();
        printer.stopListening();
        // Just the pause is shortened, to keep the test quick; the other options stay at their
        // defaults.
        NetworkPrinterTransport transport(u"127.0.0.1"_s, port, {.pause = 10ms});
        const std::optional<PrintFailure> failure = failureOf(transport.send("x", 1));
        QVERIFY(failure);
        QCOMPARE(int(failure->status()), int(PrinterStatus::unreachable));
        // The message names host and port, then the system's own reason, closed with a full stop.
        QCOMPARE(failure->message(),
                 u"Could not reach 127.0.0.1:"_s + QString::number(port) + u" \u2014 Connection refused."_s);
    }

    void copiesGoBackToBackOnOneConnection() {
        FakePrinter printer;
        QVERIFY(printer.listen());
        NetworkPrinterTransport transport(u"127.0.0.1"_s, printer.port());
        // The hex escape ends at the @, which is no hex digit. A letter from A to F directly after
        // \x1b would be read as part of the escape.
        awaitTask(transport.send("\x1b@ABC\n", 3));
        QTRY_COMPARE(printer.closedCount(), 1);
        // The list holds one entry per connection, so a single entry with the three copies joined
        // shows that no copy opened a connection of its own.
        QCOMPARE(printer.connections(), QList<QByteArray>{"\x1b@ABC\n\x1b@ABC\n\x1b@ABC\n"});
    }

    void aPrinterThatBreaksOffIsNeverPrinted() {
        FakePrinter printer;
        QVERIFY(printer.listen());
        printer.failAfter(1000);
        NetworkPrinterTransport transport(u"127.0.0.1"_s, printer.port());
        // More than the system's socket buffers on both ends can hold, so the break is seen.
        const QByteArray bytes(4 * 1024 * 1024, 'x');
        // Four copies of 4 MiB make 16 MiB. A small job could sit wholly in the socket buffers and
        // look sent although the printer had gone.
        const std::optional<PrintFailure> failure = failureOf(transport.send(bytes, 4));
        QVERIFY(failure);
        QCOMPARE(int(failure->status()), int(PrinterStatus::unreachable));
        // The printer was reached and took 1000 bytes, so the message speaks of a receipt cut
        // short and not of a failed connection, though the status is unreachable in both cases.
        QCOMPARE(failure->message(), PrintFailure::cutShortMessage());
        QCOMPARE(printer.received().size(), 1000);
    }

    // Three copies of "abc" are 9 bytes, so 8 is the largest budget that must still fail and 9 the
    // smallest that succeeds.
    void aDeviceThatTakesLessIsCutShort_data() {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<bool>("printed");
        QTest::newRow("takes nothing") << qint64(0) << false;
        QTest::newRow("takes part of the first copy") << qint64(2) << false;
        QTest::newRow("takes all but one byte") << qint64(8) << false;
        QTest::newRow("takes all three copies") << qint64(9) << true;
    }
    void aDeviceThatTakesLessIsCutShort() {
        QFETCH(qint64, budget);
        QFETCH(bool, printed);
        ShortDevice device(budget);
        // Called directly on the device, without a socket, so the point where the bytes stop is
        // exact; socket buffers would blur it.
        const std::optional<PrintFailure> failure =
            failureOf(NetworkPrinterTransport::writeCopies(device, "abc", 3, 1s));
        QCOMPARE(!failure, printed);
        if (failure) QCOMPARE(failure->message(), PrintFailure::cutShortMessage());
        // What went through before the refusal must be in order and without repeats: a budget of 8
        // leaves "abcabcab", and 0 leaves nothing.
        QCOMPARE(device.taken, QByteArray("abcabcabc").left(budget));
    }

    void aProbeTriesOnce() {
        FakePrinter printer;
        QVERIFY(printer.listen());
        NetworkPrinterTransport transport(u"127.0.0.1"_s, printer.port());
        // A connection that opens shows the printer is there but says nothing of paper or cover,
        // so the answer is unknown and not ready.
        QCOMPARE(int(awaitTask(transport.probe())), int(PrinterStatus::unknown));
        QTRY_COMPARE(printer.closedCount(), 1);
        // A probe must send no bytes, since a raw printer could print whatever it gets.
        QCOMPARE(printer.received(), QByteArray());

        printer.stopListening();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(int(awaitTask(transport.probe())), int(PrinterStatus::unreachable));
        // A second attempt would come only after the default pause of 0.8 s, so ending before that
        // shows that one refusal was enough. The refusal is returned as a status here, where a
        // send throws it.
        QVERIFY(clock.elapsed() < patient(800));
    }

    // Unlike the network, the spooler gets a separate job per copy. Titles are numbered from 1
    // when there is more than one copy, and zero copies make no job and no failure.
    void spoolerJobsRunOnAWorkerWithTheirTitles_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("one copy") << 1 << QStringList{u"Tavrilo receipt"_s};
        QTest::newRow("two copies") << 2 << QStringList{u"Tavrilo receipt 1/2"_s, u"Tavrilo receipt 2/2"_s};
        QTest::newRow("no copies") << 0 << QStringList();
    }
    void spoolerJobsRunOnAWorkerWithTheirTitles() {
        QFETCH(int, copies);
        QFETCH(QStringList, titles);
        auto spooler = std::make_shared<FakeSpooler>();
        spooler->add(u"EPSON_TM_T20"_s);
        UsbPrinterTransport transport(u"EPSON_TM_T20"_s, spooler);
        // The length is given because the bytes contain a zero, where a constructor without a
        // length would stop.
        const QByteArray bytes("\x1b@\x00\xff receipt\n", 12);
        awaitTask(transport.send(bytes, copies));
        QStringList seen;
        for (const auto &job : spooler->jobs()) {
            seen.append(job.title);
            QCOMPARE(job.printer, u"EPSON_TM_T20"_s);
            QCOMPARE(job.bytes, bytes);
            // Handing a job to the print system can block, so it must not happen on the thread
            // that runs the event loop.
            QVERIFY(job.thread != QThread::currentThread());
        }
        // Also guards the loop above, which checks nothing when there are no jobs.
        QCOMPARE(seen, titles);
    }

    // Unavailable means the choice of printer must be made again, for a missing or vanished name;
    // unreachable means the named printer exists but the job did not get through. "Gone" is never
    // added to the spooler.
    void spoolerFailuresComeThroughUnchanged_data() {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no printer name")
            << QString() << int(PrinterStatus::unavailable)
            << u"This row does not say which printer of this computer to use yet \u2014 pick one "
               u"under Printers."_s;
        QTest::newRow("gone")
            << u"Gone"_s << int(PrinterStatus::unavailable)
            << u"This computer has no printer called \"Gone\" any more. Pick it again under "
               u"Printers."_s;
        QTest::newRow("refuses jobs")
            << u"Refusing"_s << int(PrinterStatus::unreachable)
            << u"The print system would not start the print job. Check the printer in "
               u"this computer's printer settings."_s;
        QTest::newRow("loses bytes")
            << u"Losing"_s << int(PrinterStatus::unreachable)
            << u"The receipt was cut short on its way to the printer. Print it again."_s;
    }
    void spoolerFailuresComeThroughUnchanged() {
        QFETCH(QString, queue);
        QFETCH(int, status);
        QFETCH(QString, message);
        auto spooler = std::make_shared<FakeSpooler>();
        spooler->add(u"Refusing"_s, PrinterStatus::unknown, FakeSpooler::Breakage::refusesJobs);
        spooler->add(u"Losing"_s, PrinterStatus::unknown, FakeSpooler::Breakage::losesBytes);
        const auto transport =
            transportFor({.id = u"p"_s, .transport = PrintTransport::usb, .queue = queue}, spooler);
        const std::optional<PrintFailure> failure = failureOf(transport->send("x", 1));
        QVERIFY(failure);
        QCOMPARE(int(failure->status()), status);
        QCOMPARE(failure->message(), message);
        // Holds for the row that loses bytes too: a job cut short is not recorded as a job.
        QVERIFY(spooler->jobs().isEmpty());
    }

    // The same missing names that make a send throw are returned by a probe as the status
    // unavailable.
    void spoolerProbesAskThePrintSystem() {
        auto spooler = std::make_shared<FakeSpooler>();
        spooler->add(u"Paused"_s, PrinterStatus::paused);
        UsbPrinterTransport paused(u"Paused"_s, spooler);
        UsbPrinterTransport gone(u"Gone"_s, spooler);
        UsbPrinterTransport unnamed(QString(), spooler);
        QCOMPARE(int(awaitTask(paused.probe())), int(PrinterStatus::paused));
        QCOMPARE(int(awaitTask(gone.probe())), int(PrinterStatus::unavailable));
        QCOMPARE(int(awaitTask(unnamed.probe())), int(PrinterStatus::unavailable));
    }

    // Several reasons can hold at once, so the rows fix which one wins: off line before paused,
    // and paper before an open door even when the door is listed first. Suffixes such as -warning
    // or -report do not hide a known reason. An unknown reason counts as unreachable when it ends
    // in -error and is passed over when it is a warning.
    void printSystemStates_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<int>("status");
        QTest::newRow("idle") << int(IPP_PSTATE_IDLE) << QStringList{u"none"_s} << true
                              << int(PrinterStatus::unknown);
        QTest::newRow("printing") << int(IPP_PSTATE_PROCESSING) << QStringList() << true
                                  << int(PrinterStatus::unknown);
        QTest::newRow("paused") << int(IPP_PSTATE_STOPPED) << QStringList{u"paused"_s} << true
                                << int(PrinterStatus::paused);
        QTest::newRow("paused and off line: off line first")
            << int(IPP_PSTATE_STOPPED) << QStringList{u"paused"_s, u"offline-report"_s} << true
            << int(PrinterStatus::unreachable);
        // Refusing jobs outweighs the pause: a paused queue would keep the job waiting, but this
        // one would not take it.
        QTest::newRow("paused and not taking jobs") << int(IPP_PSTATE_STOPPED) << QStringList{u"paused"_s}
                                                    << false << int(PrinterStatus::unreachable);
        QTest::newRow("paper jam and open door: paper first")
            << int(IPP_PSTATE_STOPPED) << QStringList{u"door-open-error"_s, u"media-jam-error"_s} << true
            << int(PrinterStatus::paperOut);
        QTest::newRow("out of paper") << int(IPP_PSTATE_PROCESSING) << QStringList{u"media-empty-warning"_s}
                                      << true << int(PrinterStatus::paperOut);
        QTest::newRow("cover open") << int(IPP_PSTATE_IDLE) << QStringList{u"cover-open"_s} << true
                                    << int(PrinterStatus::coverOpen);
        QTest::newRow("another error") << int(IPP_PSTATE_IDLE) << QStringList{u"toner-empty-error"_s} << true
                                       << int(PrinterStatus::unreachable);
        QTest::newRow("a warning only") << int(IPP_PSTATE_IDLE) << QStringList{u"toner-low-warning"_s} << true
                                        << int(PrinterStatus::unknown);
        // A reason must match as a whole word before its suffix, so a name that merely begins with
        // "media-empty" is not paper out.
        QTest::newRow("a longer word is another reason")
            << int(IPP_PSTATE_IDLE) << QStringList{u"media-emptyish"_s} << true
            << int(PrinterStatus::unknown);
    }
    void printSystemStates() {
        QFETCH(int, state);
        QFETCH(QStringList, reasons);
        QFETCH(bool, accepting);
        QFETCH(int, status);
        QCOMPARE(int(CupsSpooler::statusOf(state, reasons, accepting)), status);
    }
};

// No window or font is used, so a core application is enough; it still provides the event loop
// that sockets and timers need.
QTEST_GUILESS_MAIN(TestTransports)
#include "tst_transports.moc"
