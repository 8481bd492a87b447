// The CUPS spooler against a private cupsd the test starts as the current user: its own
// configuration, spool and state folders in a temporary folder, listening on a local socket
// only, with raw queues (no filters) whose device is a file.

#include "platform/cups_spooler.h"
#include "platform/spooler_texts.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Owns one daemon and the folder it lives in. Call start() once before using the socket; when it
// returns false, why holds the reason. dir is declared before cupsd and the destructor stops the
// process first, so the folder is removed only after the daemon has been dealt with.
struct PrivateCups {
    // A folder directly under /tmp keeps the socket path short, which matters because a Unix
    // socket address holds only about a hundred bytes.
    QTemporaryDir dir{u"/tmp/tavrilo-cups-XXXXXX"_s};
    QProcess cupsd;
    QString why;

    QString path(const QString &name) const { return dir.filePath(name); }
    QString socket() const { return path(u"cups.sock"_s); }
    QString output(const QString &printer) const { return path(printer + u".out"_s); }

    // True only when the whole text was taken. The length is compared in UTF-8 bytes, since
    // file.write() counts bytes and not characters.
    bool write(const QString &name, const QString &text) const {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }

    // Makes one printers.conf block. State and accepting are separate switches: a stopped queue
    // can still take jobs and hold them, and an idle one can refuse them, and the tests use one
    // queue of each kind.
    QString queue(const QString &name, const QString &state, bool accepting) const {
        return u"<Printer "_s + name + u">\nDeviceURI file://"_s + output(name) + u"\nState "_s + state +
               (state == u"Stopped" ? u"\nReason paused"_s : QString()) + u"\nAccepting "_s +
               (accepting ? u"Yes"_s : u"No"_s) + u"\nShared No\n</Printer>\n"_s;
    }

    bool start() {
        // With folders given, findExecutable() searches those and not PATH, where the sbin folders
        // are often missing for an ordinary user.
        const QString program =
            QStandardPaths::findExecutable(u"cupsd"_s, {u"/usr/sbin"_s, u"/usr/local/sbin"_s});
        if (program.isEmpty()) return fail(u"no cupsd is installed"_s);
        if (!dir.isValid()) return fail(u"no temporary folder"_s);
        // The folders named in cups-files.conf below are made before the daemon starts and looks
        // for them.
        for (const char *sub : {"spool", "tmp", "cache", "state", "log"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        // The && chain stops at the first file that cannot be written. FileDevice Yes is needed
        // because CUPS otherwise refuses file: device addresses, and the DefaultPrinter block is
        // what makes tavrilo-raw the default queue.
        const bool configured =
            write(u"cupsd.conf"_s,
                  u"Listen "_s + socket() +
                      u"\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                      u"<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                      u"<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n"_s) &&
            write(u"cups-files.conf"_s,
                  u"ServerRoot "_s + dir.path() + u"\nRequestRoot "_s + path(u"spool"_s) + u"\nTempDir "_s +
                      path(u"tmp"_s) + u"\nCacheDir "_s + path(u"cache"_s) + u"\nStateDir "_s +
                      path(u"state"_s) + u"\nErrorLog "_s + path(u"log/error_log"_s) + u"\nAccessLog "_s +
                      path(u"log/access_log"_s) + u"\nPageLog "_s + path(u"log/page_log"_s) +
                      u"\nPrintcap "_s + path(u"printcap"_s) + u"\nFileDevice Yes\n"_s) &&
            write(u"printers.conf"_s, u"<DefaultPrinter tavrilo-raw>\nDeviceURI file://"_s +
                                          output(u"tavrilo-raw"_s) +
                                          u"\nState Idle\nAccepting Yes\nShared No\n</DefaultPrinter>\n"_s +
                                          queue(u"tavrilo-paused"_s, u"Stopped"_s, true) +
                                          queue(u"tavrilo-closed"_s, u"Idle"_s, false));
        if (!configured) return fail(u"its configuration could not be written"_s);
        // Error output is merged in so that the readAll() below can report why the daemon stopped,
        // whichever channel it wrote to.
        cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground. Without it the daemon would detach from the process
        // QProcess started, and state() and terminate() would no longer act on it.
        cupsd.start(program, {u"-f"_s, u"-c"_s, path(u"cupsd.conf"_s), u"-s"_s, path(u"cups-files.conf"_s)});
        if (!cupsd.waitForStarted(patient(5'000)))
            return fail(u"cupsd did not start: "_s + cupsd.errorString());
        // waitForStarted() tells that the process runs, not that it listens yet, so the socket is
        // polled: 100 rounds of 100 ms make about 10 s.
        for (int i = 0; i < 100; ++i) {
            // Checked before asking for printers, so a daemon that exits over its configuration is
            // reported at once with its own output.
            if (cupsd.state() != QProcess::Running)
                return fail(u"cupsd stopped: "_s + QString::fromLocal8Bit(cupsd.readAll()).trimmed());
            // A list with something in it shows both that the socket answers and that
            // printers.conf was read.
            if (!CupsSpooler(socket(), 0).printers().isEmpty()) return true;
            // qWait() keeps the event loop running, which lets QProcess notice an exit between
            // rounds.
            QTest::qWait(100);
        }
        return fail(u"cupsd did not answer within 10 s"_s);
    }

    bool fail(const QString &reason) {
        why = reason;
        return false;
    }

    // Asks the daemon to end, then kills it if it has not ended in time. The last wait collects a
    // killed process and returns at once if the first wait already did.
    ~PrivateCups() {
        if (cupsd.state() != QProcess::NotRunning) {
            cupsd.terminate();
            if (!cupsd.waitForFinished(patient(5'000))) cupsd.kill();
            cupsd.waitForFinished(patient(5'000));
        }
    }
};

struct HttpClose {
    void operator()(http_t *http) const { httpClose(http); }
};

// A copy of the fields the tests read, so that they outlive the array libcups allocates.
struct SeenJob {
    int id;
    QString title;
    ipp_jstate_t state;
};

// Every job the private cupsd knows of for a printer, in the order they were made.
QList<SeenJob> jobsOf(const PrivateCups &cups, const QString &printer) {
    QList<SeenJob> seen;
    // A host that begins with a slash is taken by libcups as a domain socket path, so the port of
    // 0 is not used.
    const std::unique_ptr<http_t, HttpClose> http(httpConnect2(
        cups.socket().toUtf8().constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5'000, nullptr));
    if (!http) return seen;
    cups_job_t *jobs = nullptr;
    // The 0 asks for jobs of any user, and CUPS_WHICHJOBS_ALL includes finished ones. If nothing
    // comes back, the loop below does not run and the list stays empty.
    const int count = cupsGetJobs2(http.get(), &jobs, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        seen.append({jobs[i].id, QString::fromUtf8(jobs[i].title), jobs[i].state});
    // Freed only after the loop, since fromUtf8() has copied the titles by then.
    cupsFreeJobs(count, jobs);
    // CUPS numbers jobs upwards as they are made, so sorting by id gives the order of creation
    // that mid() relies on in the copies test.
    std::ranges::sort(seen, {}, &SeenJob::id);
    return seen;
}

QStringList titles(const QList<SeenJob> &jobs) {
    QStringList out;
    for (const auto &job : jobs)
        out.append(job.title);
    return out;
}

// A file that cannot be opened reads as empty, which fails a comparison with the bytes of
// everyByte().
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every byte value, twice, and a few ESC/POS commands.
QByteArray everyByte() {
    // The lengths are given because the data is binary: the closing piece ends in a zero byte that
    // a plain C string would lose. In total 5 + 512 + 7 = 524 bytes.
    QByteArray bytes("\x1b@\x1b\x61\x01", 5);
    for (int round = 0; round < 2; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    return bytes + QByteArray("\x1b\x64\x03\x1d\x56\x42\x00", 7);
}

} // namespace

class TestCupsSpooler : public QObject {
    Q_OBJECT
    std::unique_ptr<PrivateCups> m_cups;

    CupsSpooler spooler() const { return CupsSpooler(m_cups->socket(), 0); }

private slots:
    // One daemon serves the whole class. A QSKIP here skips the remaining tests too, so a machine
    // without a usable cupsd reports a skip and not a failure.
    void initTestCase() {
        m_cups = std::make_unique<PrivateCups>();
        if (!m_cups->start())
            QSKIP(qPrintable(u"A private cupsd cannot run here ("_s + m_cups->why +
                             u"); printing/transports covers the spooler's cases with its fake spooler."_s));
    }
    void cleanupTestCase() { m_cups.reset(); }

    void listsItsPrintersAndTheDefault() {
        // Sorted first, so the check does not depend on the order in which CUPS lists its queues.
        QStringList names = spooler().printers();
        names.sort();
        QCOMPARE(names, (QStringList{u"tavrilo-closed"_s, u"tavrilo-paused"_s, u"tavrilo-raw"_s}));
        QCOMPARE(spooler().defaultPrinter(), u"tavrilo-raw"_s);
    }

    void probesMapThePrintersState_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("status");
        QTest::newRow("idle") << u"tavrilo-raw"_s << int(PrinterStatus::unknown);
        QTest::newRow("paused") << u"tavrilo-paused"_s << int(PrinterStatus::paused);
        // This queue's state is Idle, yet it must not probe like the idle one above: refusing jobs
        // outweighs the state.
        QTest::newRow("not taking jobs") << u"tavrilo-closed"_s << int(PrinterStatus::unreachable);
        QTest::newRow("no such printer") << u"tavrilo-gone"_s << int(PrinterStatus::unavailable);
    }
    void probesMapThePrintersState() {
        QFETCH(QString, printer);
        QFETCH(int, status);
        QCOMPARE(int(spooler().probe(printer)), status);
    }

    // A paused printer keeps its jobs: their titles and the documents CUPS spooled can be read back.
    void copiesAreJobsWithTheirTitlesAndBytesUnchanged_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one copy") << 1 << QStringList{u"Tavrilo receipt"_s};
        // Copies are separate jobs, and the titles are numbered only when there is more than one.
        QTest::newRow("two copies") << 2 << QStringList{u"Tavrilo receipt 1/2"_s, u"Tavrilo receipt 2/2"_s};
    }
    void copiesAreJobsWithTheirTitlesAndBytesUnchanged() {
        QFETCH(int, copies);
        QFETCH(QStringList, expected);
        const QByteArray bytes = everyByte();
        // Both rows print to the same paused queue, which keeps its jobs. The second row therefore
        // starts with the first row's job present, and mid() below cuts that off to leave the two
        // new ones.
        const QList<SeenJob> before = jobsOf(*m_cups, u"tavrilo-paused"_s);
        spooler().write(u"tavrilo-paused"_s, bytes, copies);
        const QList<SeenJob> jobs = jobsOf(*m_cups, u"tavrilo-paused"_s).mid(before.size());
        QCOMPARE(titles(jobs), expected);
        for (const auto &job : jobs) {
            QVERIFY(job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_HELD);
            // CUPS names a spooled document after its job, padded to five digits, and the
            // document's number: job 7 is d00007-001.
            QCOMPARE(fileBytes(m_cups->path(u"spool/d%1-001"_s.arg(job.id, 5, 10, QChar(u'0')))), bytes);
        }
    }

    void refusedJobsSayWhy_data() {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("gone")
            << u"tavrilo-gone"_s << int(PrinterStatus::unavailable)
            << u"This computer has no printer called \"tavrilo-gone\" any more. Pick it again "
               u"under Printers."_s;
        QTest::newRow("not taking jobs")
            << u"tavrilo-closed"_s << int(PrinterStatus::unreachable) << spooler_texts::jobWouldNotStart();
    }
    void refusedJobsSayWhy() {
        QFETCH(QString, printer);
        QFETCH(int, status);
        QFETCH(QString, message);
        try {
            spooler().write(printer, "x", 1);
            // Reached only if write() returns without throwing, which would mean the refused job
            // was accepted.
            QFAIL("the job was taken");
        } catch (const PrintFailure &failure) {
            QCOMPARE(int(failure.status()), status);
            QCOMPARE(failure.message(), message);
        }
        // A refusal must not leave a job behind in the queue.
        QVERIFY(jobsOf(*m_cups, printer).isEmpty());
    }

    void aPrintSystemThatDoesNotAnswerIsUnreachable() {
        // Nothing listens at this path. The probe turns that into a status, and the two listing
        // calls give empty answers instead of throwing.
        const CupsSpooler nowhere(m_cups->path(u"no.sock"_s), 0);
        QCOMPARE(int(nowhere.probe(u"tavrilo-raw"_s)), int(PrinterStatus::unreachable));
        QVERIFY(nowhere.printers().isEmpty());
        QCOMPARE(nowhere.defaultPrinter(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestCupsSpooler)
#include "tst_cups_spooler.moc"
