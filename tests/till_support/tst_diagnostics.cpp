// The diagnostics snapshot and the report to support: the snapshot's exact keys in their order,
// built from the listed values alone (no secret of the till can reach it), the panel's lines read
// from it, and "terminals/diagnostics" with its note and the sentences of each outcome.

#include "core/secure_store.h"
#include "features/printing/local_printers.h"
#include "features/support/diagnostics.h"
#include "support/fake_service_till.h"
#include "support/json_of.h"
#include "support/outbox_picture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(QList<SupportHeadline>)

namespace {
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

OutboxState outboxWith(int pending, int refused, int synced) {
    OutboxState state;
    const auto add = [&](int count, const char *status) {
        for (int i = 0; i < count; ++i)
            state.held.push_back(OutboxOrder{.status = QString::fromLatin1(status)});
    };
    add(pending, "pending");
    add(refused, "rejected");
    add(synced, "synced");
    countListed(state);
    return state;
}
} // namespace

class TestDiagnostics : public QObject {
    Q_OBJECT
private slots:
    // Every key, in order, and nothing beyond them: a printer's queue, cut and drawer options and
    // its id stay out; host and mac only when set, port only for a network printer.
    void theSnapshotsKeys() {
        const CachedMenuBundle bundle{
            .data = jsonOf(R"({"version":"v7","generated_at":"2026-12-15T08:00:00Z","max_age_hours":72,
                               "departments":"none","settings":{"secret":"s"}})"),
            .productCount = 3,
            .isStale = true,
            .fromCache = true};
        const QList<LocalPrinter> printers{
            {.id = u"p1"_s, .name = u"Counter"_s, .host = u"10.0.0.5"_s, .port = 9100, .serverPrinterId = 4},
            {.id = u"p2"_s,
             .name = u"Office"_s,
             .role = PrinterRole::invoice,
             .transport = PrintTransport::usb,
             .paper = u"a4"_s,
             .queue = u"office-queue"_s,
             .copies = 2,
             .isDefault = false},
            {.id = u"p3"_s,
             .name = u"Pass"_s,
             .role = PrinterRole::kitchen,
             .transport = PrintTransport::bluetooth,
             .mac = u"AA:BB"_s}};
        const TerminalInfo terminal{.id = 4,
                                    .name = u"Front"_s,
                                    .branchId = 3,
                                    .branch = u"Mall Road"_s,
                                    .offlineSelling = false,
                                    .companyId = 9,
                                    .businessDate = std::nullopt};
        const Json snapshot = Diagnostics::snapshotOf(&bundle, outboxWith(2, 1, 4), printers, terminal);
        QCOMPARE(QString::fromStdString(snapshot.dump()),
                 QString::fromStdString(jsonOf(R"({"app_version":"1.0.48","app_build":49,
            "terminal":{"id":4,"name":"Front","branch":"Mall Road","offline_selling":false},
            "bundle":{"loaded":true,"version":"v7","generated_at":"2026-12-15T08:00:00Z","max_age_hours":72,
                      "is_stale":true,"from_cache":true,"products":3,"departments":null},
            "outbox":{"pending":2,"needs_attention":1,"total_held":7,"syncing":false},
            "printers":[
              {"name":"Counter","role":"receipt","transport":"network","paper":"80mm","is_default":true,
               "is_complete":true,"copies":1,"host":"10.0.0.5","port":9100,"mirrors_branch_printer":true},
              {"name":"Office","role":"invoice","transport":"usb","paper":"a4","is_default":false,
               "is_complete":true,"copies":2,"mirrors_branch_printer":false},
              {"name":"Pass","role":"kitchen","transport":"bluetooth","paper":"80mm","is_default":true,
               "is_complete":true,"copies":1,"mac":"AA:BB","mirrors_branch_printer":false}]})")
                                            .dump()));
        QCOMPARE(keysOf(Diagnostics::snapshotOf(nullptr, {}, {}, std::nullopt)),
                 (QStringList{u"app_version"_s, u"app_build"_s, u"terminal"_s, u"bundle"_s, u"outbox"_s,
                              u"printers"_s}));
        const Json bare = Diagnostics::snapshotOf(nullptr, {}, {}, std::nullopt);
        QVERIFY(bare["terminal"].is_null());
        QCOMPARE(QString::fromStdString(bare["bundle"].dump()), u"{\"loaded\":false}"_s);
    }

    // Gathered from a till that holds secrets: none of them is in the snapshot.
    void noSecretReachesTheSnapshot() {
        FakeServiceTill till;
        till.service.on("GET", u"pos/offline-bundle"_s).reply(500);
        till.pair(jsonOf(R"({"id":4,"name":"Front","branch_id":3,"branch":"Mall Road"})"));
        SecureStore &secure = till.registry->read(secureStoreProvider);
        awaitTask(secure.setSessionToken(u"session-token-secret"_s));
        awaitTask(secure.setDeviceToken(u"device-token-secret"_s));
        awaitTask(secure.setPinEmail(u"pin-mail@secret.test"_s));
        awaitTask(till.registry->read(localPrintersProvider)
                      .save(LocalPrinter{.id = u"p"_s,
                                         .name = u"Counter"_s,
                                         .transport = PrintTransport::usb,
                                         .queue = u"printer-key-secret"_s}));
        const QString text = QString::fromStdString(Diagnostics(till.registry.registry()).gather().dump());
        for (const QString &secret :
             {u"session-token-secret"_s, u"device-token-secret"_s, u"pin-mail"_s, u"printer-key-secret"_s,
              awaitTask(secure.databaseKey()).value_or(u"?"_s)})
            QVERIFY2(!text.contains(secret), qPrintable(secret));
        QVERIFY(text.contains(u"\"Counter\""_s));
        QVERIFY(text.contains(u"\"Mall Road\""_s));
    }

    void headlines_data() {
        QTest::addColumn<QByteArray>("snapshot");
        QTest::addColumn<QList<SupportHeadline>>("lines");
        const auto lines = [](SupportHeadline connection, SupportHeadline menu, SupportHeadline waiting,
                              SupportHeadline printers) {
            return QList<SupportHeadline>{connection, menu, waiting, printers};
        };
        const SupportHeadline online{u"Connection"_s, u"Talking to the server"_s, false};
        QTest::newRow("one sale, one printer")
            << QByteArray(R"({"bundle":{"loaded":true,"is_stale":false,"from_cache":false},
                             "outbox":{"pending":1,"needs_attention":0},"printers":[{"is_complete":true}]})")
            << lines(online, {u"Menu"_s, u"Up to date"_s, false}, {u"Waiting to sync"_s, u"1 sale"_s, false},
                     {u"Printers"_s, u"1 set up"_s, false});
        QTest::newRow("attention, a printer not finished")
            << QByteArray(R"({"bundle":{"loaded":true,"is_stale":true,"from_cache":true},
                             "outbox":{"pending":3,"needs_attention":2},
                             "printers":[{"is_complete":true},{"is_complete":false}]})")
            << lines({u"Connection"_s, u"Reading its own copy — offline"_s, true},
                     {u"Menu"_s, u"Too old to sell on"_s, true},
                     {u"Waiting to sync"_s, u"3 sales, 2 need a person"_s, true},
                     {u"Printers"_s, u"2 set up, 1 not finished"_s, true});
        QTest::newRow("nothing at all")
            << QByteArray(R"({"bundle":{"loaded":false},"outbox":{},"printers":[]})")
            << lines(online, {u"Menu"_s, u"Never pulled"_s, true},
                     {u"Waiting to sync"_s, u"0 sales"_s, false},
                     {u"Printers"_s, u"None set up on this till"_s, true});
    }
    void headlines() {
        QFETCH(QByteArray, snapshot);
        QFETCH(QList<SupportHeadline>, lines);
        const QList<SupportHeadline> read = Diagnostics::headlinesOf(jsonOf(snapshot));
        QCOMPARE(read.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(read[i].label, lines[i].label);
            QCOMPARE(read[i].value, lines[i].value);
            QCOMPARE(read[i].flagged, lines[i].flagged);
        }
    }

    void send_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("noteSent");
        QTest::newRow("the service's message")
            << u"  Kitchen printer stopped.  "_s << 200 << QByteArray(R"({"message":"Ticket 41 opened."})")
            << u"Ticket 41 opened."_s << true;
        QTest::newRow("no message") << u"x"_s << 200 << QByteArray("{}") << Diagnostics::sentMessage << true;
        QTest::newRow("an empty note is left out")
            << QString() << 200 << QByteArray("{}") << Diagnostics::sentMessage << false;
        QTest::newRow("a note of blanks is left out")
            << u"   "_s << 200 << QByteArray("{}") << Diagnostics::sentMessage << false;
        QTest::newRow("refused") << u"x"_s << 422 << QByteArray(R"({"message":"No."})")
                                 << Diagnostics::notSentMessage << true;
        QTest::newRow("no connection") << u"x"_s << 0 << QByteArray() << Diagnostics::notSentMessage << true;
    }
    void send() {
        QFETCH(QString, note);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        QFETCH(bool, noteSent);
        FakeServiceTill till;
        till.service.on("GET", u"pos/offline-bundle"_s).reply(500);
        if (status == 0)
            till.service.on("POST", u"terminals/diagnostics"_s).drop();
        else
            till.service.on("POST", u"terminals/diagnostics"_s).replyRaw(status, answer, "application/json");
        Diagnostics diagnostics(till.registry.registry());
        QCOMPARE(awaitTask(diagnostics.send(note)), shown);
        const Json body = till.service.requestsTo("POST", u"terminals/diagnostics"_s).value(0).json;
        QCOMPARE(keysOf(body),
                 noteSent ? (QStringList{u"snapshot"_s, u"note"_s}) : QStringList{u"snapshot"_s});
        if (noteSent) QCOMPARE(QString::fromStdString(body["note"].get<std::string>()), note.trimmed());
        QCOMPARE(keysOf(body["snapshot"]).first(), u"app_version"_s);
    }
};

QTEST_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
