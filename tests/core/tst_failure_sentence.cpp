// What the cashier reads for a failure: the service's or the till's own sentence, and for anything
// else the screen's fallback, with the technical text in the log and never on the screen.

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "core/folder_not_writable.h"
#include "core/registry.h"
#include "core/secret_backend.h"
#include "data/db/sql_connection.h"
#include "data/db/tavrilo_database.h"

#include <QRegularExpression>
#include <QTest>

#include <exception>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The three sentences differ from each other, so a comparison shows which of the options
// failureSentence chose.
const QString fallback = u"The drawer could not be opened."_s;
const QString needsInternet = u"Opening a drawer needs the internet."_s;
const QString unknownOutcome = u"Not known whether the drawer was opened. Look before opening it again."_s;

// Names a failure in a table row; the exception itself is made by failureOf when the test runs.
enum class Thrown {
    nothing,
    serviceRefusal,
    serviceOffline,
    serviceBlank,
    databaseDamaged,
    databaseKeyUnreadable,
    dataFolderNotWritable,
    secretsFolderNotWritable,
    engineError,
    engineDiskFull,
    engineShmSizeError,
    engineReadError,
    registryGone,
    plainException,
    blankException,
    notAnException,
};

// Throws and catches the chosen exception, so that the pointer returned carries its real type, as
// a catch block in the till would see it. Thrown::nothing gives a null pointer.
std::exception_ptr failureOf(Thrown thrown) {
    try {
        switch (thrown) {
        case Thrown::nothing:
            return nullptr;
        case Thrown::serviceRefusal:
            throw ApiFailure(ApiFailureKind::refused, u"This drawer is already open on another till."_s);
        case Thrown::serviceOffline:
            // The spaces around the words are deliberate: the expected sentence has none, so the
            // message must be trimmed.
            throw ApiFailure(ApiFailureKind::offline, u" Tavrilo cannot be reached. "_s);
        case Thrown::serviceBlank:
            // Nothing but spaces counts as no message once trimmed, which must lead to the
            // fallback and not to a blank screen.
            throw ApiFailure(ApiFailureKind::server, u"  "_s);
        case Thrown::databaseDamaged:
            throw DatabaseDamaged();
        case Thrown::databaseKeyUnreadable:
            throw DatabaseKeyUnreadable();
        case Thrown::dataFolderNotWritable:
            throw DataFolderNotWritable(u"/srv/till/data"_s);
        case Thrown::secretsFolderNotWritable:
            throw SecretsFolderNotWritable(u"/srv/till/secrets"_s);
        case Thrown::engineError:
            // Result code 11 is SQLite's own report of a corrupt file. As a bare SqlError it gets
            // the fallback, unlike DatabaseDamaged, which brings a sentence for the cashier.
            throw SqlError(11, u"database disk image is malformed"_s);
        case Thrown::engineDiskFull: // SQLITE_FULL
            throw SqlError(13, u"database or disk is full"_s);
        case Thrown::engineShmSizeError: // SQLITE_IOERR_SHMSIZE
            // An extended SQLite code keeps the primary code in its low byte and the detail above
            // it: 10 | (19 << 8) is 4874, and 4874 & 0xFF is 10 again, the code for an I/O error.
            throw SqlError(10 | (19 << 8), u"disk I/O error"_s);
        case Thrown::engineReadError: // SQLITE_IOERR_READ
            throw SqlError(10 | (1 << 8), u"disk I/O error"_s);
        case Thrown::registryGone:
            throw RegistryGone("currentShift");
        case Thrown::plainException:
            throw std::runtime_error("basic_string::_M_create");
        case Thrown::blankException:
            throw std::runtime_error("  ");
        case Thrown::notAnException:
            // An int has no what(), so code that catches only std::exception would miss this one.
            throw 7;
        }
    } catch (...) {
        return std::current_exception();
    }
    // Each case above returns or throws, so only a value outside the enumeration gets here.
    return nullptr;
}

} // namespace

// Makes both enumerations usable as column types. The macro specialises a template of Qt's and has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Thrown)
Q_DECLARE_METATYPE(FailedWork)

class TestFailureSentence : public QObject {
    Q_OBJECT
private slots:
    // Rows pair a failure with the sentence expected, with and without a sentence of the screen's
    // own for being offline.
    void sentenceForEachFailure_data() {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<bool>("withOffline");
        QTest::addColumn<QString>("sentence");
        // Text that must reach the log and never the screen; empty when the failure has none.
        QTest::addColumn<QString>("technical");

        QTest::newRow("service refusal") << Thrown::serviceRefusal << true
                                         << u"This drawer is already open on another till."_s << QString();
        QTest::newRow("service out of reach, the client's sentence")
            << Thrown::serviceOffline << false << u"Tavrilo cannot be reached."_s << QString();
        QTest::newRow("service out of reach, the screen's own sentence")
            << Thrown::serviceOffline << true << needsInternet << QString();
        // The offline sentence is on offer here but must not be used, since the failure is of the
        // server kind; with a blank message only the fallback is left.
        QTest::newRow("service failure without words")
            << Thrown::serviceBlank << true << fallback << QString();
        QTest::newRow("damaged database")
            << Thrown::databaseDamaged << false << DatabaseDamaged().sentence() << QString();
        QTest::newRow("unreadable database key")
            << Thrown::databaseKeyUnreadable << false << DatabaseKeyUnreadable().sentence() << QString();
        // The folder's path has to travel inside the exception, because the expected sentence is
        // built from that same path.
        QTest::newRow("data folder takes no writes")
            << Thrown::dataFolderNotWritable << false << folderNotWritableSentence(u"/srv/till/data"_s)
            << QString();
        QTest::newRow("secrets folder takes no writes")
            << Thrown::secretsFolderNotWritable << false << folderNotWritableSentence(u"/srv/till/secrets"_s)
            << QString();
        QTest::newRow("the engine's own words")
            << Thrown::engineError << false << fallback << u"database disk image is malformed"_s;
        QTest::newRow("registry taken down")
            << Thrown::registryGone << true << fallback << u"registry taken down; cannot read currentShift"_s;
        QTest::newRow("plain exception")
            << Thrown::plainException << false << fallback << u"basic_string::_M_create"_s;
        QTest::newRow("exception without words") << Thrown::blankException << false << fallback << QString();
        QTest::newRow("not an exception class") << Thrown::notAnException << false << fallback << QString();
        // A null pointer must give the fallback too, and not be rethrown, which would end the
        // program.
        QTest::newRow("no failure") << Thrown::nothing << false << fallback << QString();
    }
    void sentenceForEachFailure() {
        QFETCH(Thrown, thrown);
        QFETCH(bool, withOffline);
        QFETCH(QString, sentence);
        QFETCH(QString, technical);
        // The expected warning has to be announced before the call. Qt Test also fails the test
        // when an announced message does not come, so this proves that the technical text reached
        // the log.
        if (!technical.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^opening the drawer failed: .*"_s +
                                                                  QRegularExpression::escape(technical)));
        const FailureSentenceOptions options{
            .doing = "opening the drawer",
            .offline = withOffline ? std::optional(needsInternet) : std::nullopt,
        };
        const QString shown = failureSentence(failureOf(thrown), fallback, options);
        QCOMPARE(shown, sentence);
        // Skipped for an empty text because every string contains the empty string, so the check
        // would fail.
        if (!technical.isEmpty()) QVERIFY2(!shown.contains(technical), qPrintable(shown));
    }

    // A write that may have been taken though no answer says so (no answer, a 5xx, an answer that is
    // not the record) has the screen's sentence for that; a refusal is an outcome and keeps its own.
    void aWriteWhoseOutcomeIsUnknownSaysSo_data() {
        // The kind travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        // 0: no status, as when no answer came or it was not the service's.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("no answer") << int(ApiFailureKind::offline) << 0 << true;
        QTest::newRow("503") << int(ApiFailureKind::server) << 503 << true;
        // The status tells this row from the next: a server failure without one leaves the outcome
        // open, while a 404 of the same kind is a definite answer.
        QTest::newRow("an answer that is not the record") << int(ApiFailureKind::server) << 0 << true;
        QTest::newRow("404") << int(ApiFailureKind::server) << 404 << false;
        QTest::newRow("422") << int(ApiFailureKind::refused) << 422 << false;
        QTest::newRow("401") << int(ApiFailureKind::unauthenticated) << 401 << false;
        QTest::newRow("403") << int(ApiFailureKind::notAllowed) << 403 << false;
    }
    void aWriteWhoseOutcomeIsUnknownSaysSo() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, unknown);
        // Zero in the table becomes an absent status, so the failure does not claim a status of 0.
        const std::exception_ptr failure =
            std::make_exception_ptr(ApiFailure(ApiFailureKind(kind), u"The service's words."_s, {},
                                               std::nullopt, status ? std::optional(status) : std::nullopt));
        const QString unknownSentence = u"Not known whether it was recorded."_s;
        QCOMPARE(outcomeUnknown(failure), unknown);
        // Both sentences are on offer. In the row without an answer the one for an unknown outcome
        // must win over the offline one, since the write may have gone through.
        QCOMPARE(
            failureSentence(failure, fallback, {.offline = needsInternet, .unknownOutcome = unknownSentence}),
            unknown ? unknownSentence : u"The service's words."_s);
        // Only a service failure can leave an outcome open: another exception, or no failure at
        // all, gives false.
        QVERIFY(!outcomeUnknown(failureOf(Thrown::plainException)));
        QVERIFY(!outcomeUnknown(nullptr));
    }

    // A service failure kept past its catch reads as it would inside the catch: the same sentence
    // from the failure itself as from the exception carrying it.
    void aKeptServiceFailureReadsTheSame_data() {
        // The rows cover the order of choice: an unknown outcome first, then the screen's offline
        // sentence, then the service's trimmed message, then the fallback.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // 0: no status, as when no answer came.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withOffline");
        QTest::addColumn<bool>("withUnknownOutcome");
        QTest::addColumn<QString>("sentence");

        const QString refusal = u"This drawer is already open on another till."_s;
        const QString unreachable = u"Tavrilo cannot be reached."_s;
        QTest::newRow("refusal with a message")
            << int(ApiFailureKind::refused) << u" "_s + refusal << 422 << true << true << refusal;
        // A 422 is a definite outcome, so even with all options set the blank message leads to the
        // fallback.
        QTest::newRow("refusal without words, the fallback")
            << int(ApiFailureKind::refused) << u"  "_s << 422 << true << true << fallback;
        QTest::newRow("out of reach, the client's sentence")
            << int(ApiFailureKind::offline) << unreachable << 0 << false << false << unreachable;
        QTest::newRow("out of reach, the screen's own sentence")
            << int(ApiFailureKind::offline) << unreachable << 0 << true << false << needsInternet;
        QTest::newRow("out of reach, a write whose outcome is unknown")
            << int(ApiFailureKind::offline) << unreachable << 0 << true << true << unknownOutcome;
        QTest::newRow("503, a write whose outcome is unknown")
            << int(ApiFailureKind::server) << u"The server had a problem."_s << 503 << true << true
            << unknownOutcome;
        // Without a sentence for an unknown outcome, as for a read, the 503 keeps its message; the
        // offline sentence does not apply to the server kind.
        QTest::newRow("503 of a read, the client's sentence")
            << int(ApiFailureKind::server) << u"The server had a problem."_s << 503 << true << false
            << u"The server had a problem."_s;
    }
    void aKeptServiceFailureReadsTheSame() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(bool, withOffline);
        QFETCH(bool, withUnknownOutcome);
        QFETCH(QString, sentence);
        const ApiFailure failure(ApiFailureKind(kind), message, {}, std::nullopt,
                                 status ? std::optional(status) : std::nullopt);
        const FailureSentenceOptions options{
            .doing = "opening the drawer",
            .offline = withOffline ? std::optional(needsInternet) : std::nullopt,
            .unknownOutcome = withUnknownOutcome ? std::optional(unknownOutcome) : std::nullopt,
        };
        // Two overloads are compared with the same expected text: one takes the failure itself,
        // the other the pointer that carries it. A rule changed in one alone fails here.
        QCOMPARE(failureSentence(failure, fallback, options), sentence);
        QCOMPARE(failureSentence(std::make_exception_ptr(failure), fallback, options), sentence);
    }

    // The disk under the till's data refuses it: the cashier reads the till's sentence for the work
    // at hand, whichever of the engine's codes said so; the engine's words go to the log only.
    void aFailedDiskSpeaksForTheWork_data() {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<FailedWork>("work");
        QTest::addColumn<QString>("technical");
        // The codes are a plain 13 and two extended forms of 10, so a comparison with the whole
        // number 10 would miss the last two.
        QTest::newRow("full during a sale")
            << Thrown::engineDiskFull << FailedWork::sale << u"database or disk is full"_s;
        QTest::newRow("log memory at start")
            << Thrown::engineShmSizeError << FailedWork::start << u"disk I/O error"_s;
        QTest::newRow("read refused elsewhere")
            << Thrown::engineReadError << FailedWork::other << u"disk I/O error"_s;
    }
    void aFailedDiskSpeaksForTheWork() {
        QFETCH(Thrown, thrown);
        QFETCH(FailedWork, work);
        QFETCH(QString, technical);
        // The log line must have the engine's words directly after the name of the work, with
        // nothing between them.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^saving failed: "_s + QRegularExpression::escape(technical)));
        const QString shown = failureSentence(failureOf(thrown), fallback,
                                              {.doing = "saving", .offline = needsInternet, .work = work});
        // The sentence depends on the work passed in the options, not on the code, and the offline
        // sentence is not used although it is given.
        QCOMPARE(shown, diskFailedSentence(work));
        QVERIFY(shown.startsWith(u"This computer's disk is full"_s));
        QVERIFY2(!shown.contains(technical), qPrintable(shown));
    }
};

// No window or image is needed, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestFailureSentence)
#include "tst_failure_sentence.moc"
