/*
 * Exercises the till's own printer list: saving, removing and loading it, taking over an older
 * list from the secrets, and the requests and suggestions that follow from it. A test builds a
 * Till, whose registry hands out the list, the database and the client, all joined to a fake
 * service. The effect of a call is then read back from the database rows, from the published list,
 * or from the last request the service received. Tasks are mostly awaited one by one, so a check
 * sees a finished step. Whatever the first load must find has to be planted before that load.
 */
#include "core/secure_store.h"
#include "core/tavrilo_api.h"
#include "data/db/offline_store.h"
#include "data/db/tavrilo_database.h"
#include "features/printing/local_printers.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/in_memory_secret_backend.h"
#include "support/json_of.h"
#include "support/metatypes.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {

// The old list lies under this key as JSON text. Tests plant it straight into the in-memory values
// and count reads and removals of the same key.
const QString kOldListKey = u"tavrilo.printing.local_printers"_s;

// A till of the registry on the fake service, its secrets in memory and its database in a
// folder of its own.
struct Till {
    FakeService service;
    // Shared with the backend given to the registry, so a test can plant values, make an operation
    // fail and count calls on the very data the code under test uses.
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    TestRegistry registry;
    // Borrowed from the registry and not to be deleted here. It is null until the end of the
    // constructor.
    LocalPrinters *printers = nullptr;

    Till() {
        // Both replacements have to be in place before anything depends on them. The database is
        // built from the secure store, so the secret backend goes in first.
        registry->put(secretBackendProvider,
                      std::unique_ptr<SecretBackend>(std::make_unique<InMemorySecretBackend>(secrets)));
        registry->put(databaseProvider, std::make_unique<TavriloDatabase>(registry->read(secureStoreProvider),
                                                                          registry.tempPath()));
        // A refused address ends the whole run, because every request made by a test would
        // otherwise miss the fake service.
        if (!api().setBaseUrl(service.baseUrl())) qFatal("the fake service's address was refused");
        // Answers the request that kitchenRollSent() makes only to look at its headers.
        service.on("GET", "ping").reply(200);
        printers = &registry->read(localPrintersProvider);
    }

    TavriloApi &api() { return registry->read(apiProvider); }
    OfflineStore &store() { return registry->read(offlineStoreProvider); }

    // What the database holds, by id.
    std::vector<LocalPrinter> stored() {
        // Read through the store and not through the list under test, so it shows what was really
        // written. Sorting by id makes the result independent of row order.
        std::vector<LocalPrinter> out;
        for (const auto &row : awaitTask(store().printers()))
            out.push_back(LocalPrinter::fromRow(row));
        std::ranges::sort(out, {}, [](const LocalPrinter &p) { return p.id; });
        return out;
    }

    LocalPrinter storedPrinter(const QString &id) {
        for (const auto &p : stored())
            if (p.id == id) return p;
        // Ends the process instead of returning an empty printer, which a later comparison could
        // misreport.
        qFatal("no printer of that id is stored");
    }

    // "id:role" of the default printers the database holds.
    QStringList defaults() {
        // Keeps the id order of stored(), so expected lists are written sorted by id, such as
        // "i1:invoice" before "k1:kitchen".
        QStringList out;
        for (const auto &p : stored())
            if (p.isDefault) out.append(p.id + u':' + p.role.wire());
        return out;
    }

    // The counterpart of stored(): what the list offers in memory. Tests compare both, since a
    // change must reach the database and the published list alike.
    QStringList publishedIds() const {
        QStringList ids;
        for (const auto &p : printers->printers())
            ids.append(p.id);
        ids.sort();
        return ids;
    }

    // The "X-Kitchen-Roll" header of the next request the client sends; "<none>" without one.
    QString kitchenRollSent() {
        // The ping is awaited so that service.last() is this request and not an earlier one.
        awaitTask(api().get(u"ping"_s));
        const ReceivedRequest &sent = service.last();
        return sent.hasHeader("X-Kitchen-Roll") ? QString::fromUtf8(sent.header("X-Kitchen-Roll"))
                                                : u"<none>"_s;
    }
};

// The id doubles as the name, and fields not set here keep the defaults of LocalPrinter. A test
// that needs another paper, cut or host changes the returned copy.
LocalPrinter networkPrinter(const QString &id, PrinterRole role, bool isDefault) {
    return {.id = id, .name = id, .role = role, .host = u"10.0.0.7"_s, .isDefault = isDefault};
}

QString listText(std::initializer_list<ordered_json> printers) {
    return QString::fromStdString(ordered_json(printers).dump());
}

} // namespace

class TestLocalPrinters : public QObject {
    Q_OBJECT
private slots:
    void printersReadBackAsSaved_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("every value given")
            << uR"({"id":"server-12","name":"Grill","role":"kitchen","transport":"usb","paper":"58mm",)"
               uR"("host":"10.0.0.5","port":515,"mac":"AA:BB","queue":"EPSON TM-T20","copies":3,)"
               uR"("cut_paper":false,"open_drawer":true,"is_default":false,"server_printer_id":12})"_s;
        // A missing value and an empty or zero one must stay distinct through JSON, database row
        // and back. This row and the next cover the two sides of that rule.
        QTest::newRow("absent values stay absent") << uR"({"id":"p1"})"_s;
        QTest::newRow("empty texts stay empty")
            << uR"({"id":"p2","name":"","paper":"","host":"","mac":"","queue":"","copies":0,"port":0})"_s;
    }
    void printersReadBackAsSaved() {
        QFETCH(QString, json);
        Till till;
        const QByteArray utf8 = json.toUtf8();
        const LocalPrinter printer = LocalPrinter::fromJson(jsonOf(utf8));
        // Listens from before the save, so the count of 1 means that one save publishes exactly
        // once.
        QSignalSpy published(till.printers, &LocalPrinters::printersChanged);
        awaitTask(till.printers->save(printer));
        QCOMPARE(published.count(), 1);
        QCOMPARE(till.printers->printers(), QList{printer});
        QCOMPARE(till.stored(), std::vector{printer});
    }

    void savingADefaultTakesTheMarkFromItsRoleOnly() {
        Till till;
        awaitTask(till.printers->save(networkPrinter(u"r1"_s, PrinterRole::receipt, true)));
        awaitTask(till.printers->save(networkPrinter(u"k1"_s, PrinterRole::kitchen, true)));
        // Saved without the mark, k2 must leave k1 as the kitchen default; only a printer saved as
        // the default displaces another.
        awaitTask(till.printers->save(networkPrinter(u"k2"_s, PrinterRole::kitchen, false)));
        awaitTask(till.printers->save(networkPrinter(u"i1"_s, PrinterRole::invoice, true)));
        QCOMPARE(till.defaults(), (QStringList{u"i1:invoice"_s, u"k1:kitchen"_s, u"r1:receipt"_s}));

        // k3 takes the mark from k1, the default of the same role. The invoice and receipt
        // defaults stay as they were.
        awaitTask(till.printers->save(networkPrinter(u"k3"_s, PrinterRole::kitchen, true)));
        QCOMPARE(till.defaults(), (QStringList{u"i1:invoice"_s, u"k3:kitchen"_s, u"r1:receipt"_s}));

        // Saved again as the default, an existing printer takes the mark back; nothing is added.
        LocalPrinter again = networkPrinter(u"k1"_s, PrinterRole::kitchen, true);
        again.name = u"Grill"_s;
        awaitTask(till.printers->save(again));
        QCOMPARE(till.defaults(), (QStringList{u"i1:invoice"_s, u"k1:kitchen"_s, u"r1:receipt"_s}));
        // Six saves so far but five ids (r1, k1, k2, i1, k3): saving a known id replaces its row.
        QCOMPARE(till.stored().size(), std::size_t(5));
        QCOMPARE(till.storedPrinter(u"k1"_s).name, u"Grill"_s);

        // A printer moved to another role as its default leaves its old role without one.
        awaitTask(till.printers->save(networkPrinter(u"k1"_s, PrinterRole::receipt, true)));
        // Two roles change with one save: k1 takes the receipt mark from r1, and the kitchen has
        // none left. k3 lost its mark when k1 was saved before and does not get it back.
        QCOMPARE(till.defaults(), (QStringList{u"i1:invoice"_s, u"k1:receipt"_s}));
        QCOMPARE(till.publishedIds(), (QStringList{u"i1"_s, u"k1"_s, u"k2"_s, u"k3"_s, u"r1"_s}));
        // The published copies must have lost their marks too, not just the rows: only i1 and k1
        // still carry one.
        QCOMPARE(std::ranges::count_if(till.printers->printers(), &LocalPrinter::isDefault), 2);
    }

    // No other printer is promoted when a default goes: k2 stays unmarked although it is the only
    // kitchen printer left.
    void removingTheDefaultLeavesItsRoleWithoutOne() {
        Till till;
        awaitTask(till.printers->save(networkPrinter(u"k1"_s, PrinterRole::kitchen, true)));
        awaitTask(till.printers->save(networkPrinter(u"k2"_s, PrinterRole::kitchen, false)));
        awaitTask(till.printers->save(networkPrinter(u"r1"_s, PrinterRole::receipt, true)));

        // Created after the three saves, so it counts the removal alone.
        QSignalSpy published(till.printers, &LocalPrinters::printersChanged);
        awaitTask(till.printers->remove(u"k1"_s));
        QCOMPARE(published.count(), 1);
        QCOMPARE(till.publishedIds(), (QStringList{u"k2"_s, u"r1"_s}));
        QCOMPARE(till.defaults(), QStringList{u"r1:receipt"_s});

        // An unknown id is no error: the task ends normally and the list stays as it was.
        awaitTask(till.printers->remove(u"nobody"_s));
        QCOMPARE(till.publishedIds(), (QStringList{u"k2"_s, u"r1"_s}));
    }

    void theOldListMovesIntoTheDatabaseOnce() {
        Till till;
        // The key is read once a run, at the first load: it is set before anything loads.
        awaitTask(till.store().savePrinter(networkPrinter(u"a"_s, PrinterRole::receipt, false).toRow()));
        // No element says "is_default", and reading one without it yields a default. That is why
        // "a", stored above as not default, ends up as the receipt default.
        till.secrets->values[kOldListKey] = listText({
            // Written by an older version: no "open_drawer", no "server_printer_id".
            {{"id", "a"}, {"name", "Counter"}, {"role", "receipt"}, {"host", "10.0.0.3"}},
            {{"id", "k1"}, {"role", "kitchen"}, {"transport", "usb"}, {"queue", "EPSON"}},
            {{"id", "k2"}, {"role", "kitchen"}, {"host", "10.0.0.4"}, {"paper", "58mm"}},
        });

        awaitTask(till.printers->load());
        QCOMPARE(till.publishedIds(), (QStringList{u"a"_s, u"k1"_s, u"k2"_s}));
        // Stored by id: the printer already on the till was updated, not doubled.
        QCOMPARE(till.storedPrinter(u"a"_s).name, u"Counter"_s);
        // The host shows that the old list wins over the stored row, which networkPrinter() had
        // given 10.0.0.7.
        QCOMPARE(till.storedPrinter(u"a"_s).host, u"10.0.0.3"_s);
        // Both kitchen printers were defaults; each one stored took the mark from the one before.
        QCOMPARE(till.defaults(), (QStringList{u"a:receipt"_s, u"k2:kitchen"_s}));
        // The key goes once its printers are stored; left behind, it could be moved a second time.
        QVERIFY(!till.secrets->values.contains(kOldListKey));
        QCOMPARE(till.secrets->calls(InMemorySecrets::Op::Remove, kOldListKey), 1);

        // Were the old list taken again, k1 would return with the second load. The read count
        // staying at 1 shows that this load did not even ask for the key.
        awaitTask(till.printers->remove(u"k1"_s));
        awaitTask(till.printers->load());
        QCOMPARE(till.publishedIds(), (QStringList{u"a"_s, u"k2"_s}));
        QCOMPARE(till.secrets->calls(InMemorySecrets::Op::Read, kOldListKey), 1);
    }

    void anOldListThatCannotMoveIsLeftOrDropped_data() {
        QTest::addColumn<QString>("text");
        // The ids expected to join the stored "p". The last column tells whether the key is used
        // up: text that was understood is deleted even if it gave no printer, while text that
        // failed stays.
        QTest::addColumn<QStringList>("moved");
        QTest::addColumn<bool>("keyDeleted");
        QTest::newRow("empty list") << u"[]"_s << QStringList() << true;
        QTest::newRow("empty text") << QString() << QStringList() << false;
        QTest::newRow("an object, not a list") << uR"({"id":"x"})"_s << QStringList() << true;
        // Elements that are not objects are passed over one by one: 7 and "x" are skipped, and the
        // object after them still moves.
        QTest::newRow("elements that are not printers")
            << uR"([7,"x",{"id":"x"}])"_s << QStringList{u"x"_s} << true;
        QTest::newRow("not JSON") << u"[{\"id\":\"x\""_s << QStringList() << false;
        // The move is all or nothing. The first element is fine by itself, but the bad id in the
        // second keeps both out and leaves the key in place. The next row does the same with a
        // port.
        QTest::newRow("an id that is not text") << uR"([{"id":"x"},{"id":9}])"_s << QStringList() << false;
        QTest::newRow("a port that is text") << uR"([{"id":"x","port":"9100"}])"_s << QStringList() << false;
    }
    void anOldListThatCannotMoveIsLeftOrDropped() {
        QFETCH(QString, text);
        QFETCH(QStringList, moved);
        QFETCH(bool, keyDeleted);
        Till till;
        // Stored beforehand so that each row also shows that a bad old list does not cost the till
        // the printers it already has.
        awaitTask(till.store().savePrinter(networkPrinter(u"p"_s, PrinterRole::receipt, true).toRow()));
        till.secrets->values[kOldListKey] = text;

        awaitTask(till.printers->load());
        // "p" sorts before "x", the only id a row moves, so appending matches the sorted order of
        // publishedIds().
        QCOMPARE(till.publishedIds(), QStringList{u"p"_s} + moved);
        QCOMPARE(!till.secrets->values.contains(kOldListKey), keyDeleted);
        if (!keyDeleted) QCOMPARE(till.secrets->values.at(kOldListKey), text);

        // A list left in place is tried again and fails the same way: loading keeps working.
        awaitTask(till.printers->load());
        QCOMPARE(till.publishedIds(), QStringList{u"p"_s} + moved);
    }

    void aFailedDeletionOfTheOldListDoesNotStopTheLoad() {
        Till till;
        till.secrets->values[kOldListKey] = listText({{{"id", "a"}, {"host", "10.0.0.3"}}});
        // Makes the next removal fail, after the printers have been stored. The load must still
        // publish them.
        till.secrets->failNext(InMemorySecrets::Op::Remove);

        awaitTask(till.printers->load());
        QCOMPARE(till.publishedIds(), QStringList{u"a"_s});
        // The failed attempt counts as a call: the removal was tried, and tried once.
        QCOMPARE(till.secrets->calls(InMemorySecrets::Op::Remove, kOldListKey), 1);
    }

    void theKitchenRollGoesWithEveryRequest_data() {
        QTest::addColumn<QList<LocalPrinter>>("printers");
        QTest::addColumn<QString>("header");
        // Paper and cut stay at their defaults here, which the header states as a plain "80mm".
        LocalPrinter k80 = networkPrinter(u"k80"_s, PrinterRole::kitchen, true);
        LocalPrinter k58 = networkPrinter(u"k58"_s, PrinterRole::kitchen, true);
        k58.paper = u"58mm"_s;
        k58.cutPaper = false;
        LocalPrinter a4 = networkPrinter(u"a4"_s, PrinterRole::kitchen, true);
        // A sheet size is no roll, so this printer yields no header even though it is the kitchen
        // default.
        a4.paper = u"a4"_s;
        LocalPrinter noAddress = networkPrinter(u"k0"_s, PrinterRole::kitchen, true);
        noAddress.host.reset();
        const LocalPrinter receipt = networkPrinter(u"r"_s, PrinterRole::receipt, true);
        QTest::newRow("80mm") << QList{receipt, k80} << u"80mm"_s;
        QTest::newRow("58mm without a cut") << QList{k58} << u"58mm;nocut"_s;
        QTest::newRow("a4") << QList{a4} << u"<none>"_s;
        QTest::newRow("no kitchen printer") << QList{receipt} << u"<none>"_s;
        // A default without a host is passed over, and the other kitchen printer decides the
        // header: 58 mm paper and no cut give "58mm;nocut".
        QTest::newRow("the default has no address")
            << QList{noAddress, k58.copyWith(false)} << u"58mm;nocut"_s;
    }
    void theKitchenRollGoesWithEveryRequest() {
        QFETCH(QList<LocalPrinter>, printers);
        QFETCH(QString, header);
        Till till;
        QCOMPARE(till.kitchenRollSent(), u"<none>"_s);
        for (const auto &p : printers)
            awaitTask(till.printers->save(p));
        QCOMPARE(till.kitchenRollSent(), header);
        // Asked twice because the header is a lasting setting of the client and must not vanish
        // after one request.
        QCOMPARE(till.kitchenRollSent(), header);

        // With the kitchen printers gone the header stops.
        for (const auto &p : printers)
            awaitTask(till.printers->remove(p.id));
        QCOMPARE(till.kitchenRollSent(), u"<none>"_s);
    }

    void aListWithoutAClientStillLoads() {
        Till till;
        // The null stands for the client that would be told the kitchen roll. Saving must work
        // without it.
        LocalPrinters offline(till.store(), till.registry->read(secureStoreProvider), nullptr);
        awaitTask(offline.save(networkPrinter(u"k"_s, PrinterRole::kitchen, true)));
        QCOMPARE(offline.printers().size(), qsizetype(1));
        // With no client to tell, saving a kitchen default here leaves the till's client without a
        // header.
        QCOMPARE(till.kitchenRollSent(), u"<none>"_s);
    }

    void branchPrintersAndSuggestions() {
        Till till;
        // The entries vary what decides a suggestion: adopted or not, and the transport. The last
        // two are not objects and must be dropped without spoiling the rest.
        till.service.on("GET", "printers")
            .reply(200, {{"data",
                          {{{"id", 1}, {"name", "Renamed on the service"}, {"transport", "network"}},
                           {{"id", 2}, {"name", "Bar"}, {"role", "kitchen"}, {"host", "10.0.0.8"}},
                           {{"id", 3}, {"transport", "usb"}, {"is_default", true}},
                           {{"id", 4}, {"transport", "bluetooth"}},
                           {{"id", 5}, {"transport", "browser"}},
                           {{"id", 6}, {"transport", "sunmi_cloud"}},
                           {{"id", 7}, {"transport", "sunmi_inner"}},
                           {{"id", 8}, {"transport", "zcs_inner"}},
                           "not a printer",
                           nullptr}}});
        LocalPrinter adopted = networkPrinter(u"p1"_s, PrinterRole::receipt, true);
        // Ties p1 to the service's printer 1. The link goes by this id and not by the name, which
        // differs on purpose.
        adopted.serverPrinterId = 1;
        awaitTask(till.printers->save(adopted));

        const auto branch = awaitTask(till.printers->branchPrinters(till.api()));
        QStringList ids;
        for (const auto &p : branch) {
            ids.append(p.id);
            // Holds even for id 3, which the service marks as default: that mark is not carried
            // over to the till.
            QVERIFY2(!p.isDefault, qPrintable(p.id));
        }
        QCOMPARE(ids, (QStringList{u"server-1"_s, u"server-2"_s, u"server-3"_s, u"server-4"_s, u"server-5"_s,
                                   u"server-6"_s, u"server-7"_s, u"server-8"_s}));
        QCOMPARE(branch.at(1).name, u"Bar"_s);
        QCOMPARE(branch.at(1).role, PrinterRole::kitchen);
        QCOMPARE(till.service.last().path, u"printers"_s);

        const auto offered = awaitTask(till.printers->suggestions(till.api()));
        // Of the eight, 1 is already adopted and 4 to 8 use transports that are not offered. That
        // leaves 2 (a host) and 3 (usb).
        QCOMPARE(offered, (QList{branch.at(1), branch.at(2)}));
    }

    void aBranchListThatFailsSuggestsNothing_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("drop");
        QTest::newRow("server error") << FakeReply::json(500, {{"message", "down"}}) << false;
        QTest::newRow("refused") << FakeReply::json(403, {{"message", "Not yours."}}) << false;
        // Valid JSON of the wrong shape: "data" holds a single printer where a list is expected.
        // It counts as no printers, not as one.
        QTest::newRow("data an object")
            << FakeReply::json(200, {{"data", {{"id", 1}, {"host", "10.0.0.9"}}}}) << false;
        QTest::newRow("no data") << FakeReply::json(200, {{"printers", ordered_json::array({{{"id", 1}}})}})
                                 << false;
        QTest::newRow("not JSON") << FakeReply::raw(200, "<html>portal</html>", "text/html") << false;
        // The empty reply only fills the column; the flag makes the test drop the connection
        // instead.
        QTest::newRow("connection dropped") << FakeReply() << true;
    }
    void aBranchListThatFailsSuggestsNothing() {
        QFETCH(FakeReply, reply);
        QFETCH(bool, drop);
        Till till;
        if (drop)
            till.service.on("GET", "printers").drop();
        else
            till.service.on("GET", "printers").handle([reply](const ReceivedRequest &) { return reply; });
        // Both calls must end normally with an empty list, so a caller need not handle an error
        // from the service.
        QCOMPARE(awaitTask(till.printers->branchPrinters(till.api())).size(), qsizetype(0));
        QCOMPARE(awaitTask(till.printers->suggestions(till.api())).size(), qsizetype(0));
        // Asked each time (a dropped GET may be sent twice by the network layer).
        QVERIFY(till.service.count("GET", u"printers"_s) >= 2);
    }

    // The list's holder goes while a load waits on the database: the load ends without touching it.
    void aLoadOutlivingItsHolderEndsQuietly() {
        Till till;
        // Built by hand and not read from the registry, because the test has to delete it while
        // its load is running.
        auto *holder = new LocalPrinters(till.store(), till.registry->read(secureStoreProvider), &till.api());
        awaitTask(holder->save(networkPrinter(u"k"_s, PrinterRole::kitchen, true)));
        // The save set the header on the client. Clearing it makes a late touch visible: a load
        // that still wrote to the client would bring the header back.
        till.api().setKitchenRoll(std::nullopt);

        TaskWatch<> loading(holder->load());
        // Makes sure the load is really waiting; had it already ended, deleting the holder would
        // prove nothing.
        QVERIFY(!loading.isDone());
        delete holder;
        // Keeps the event loop running until the database answers, which is when a load using its
        // deleted holder would go wrong.
        QTRY_VERIFY(loading.isDone());
        QVERIFY(loading.succeeded());
        QCOMPARE(till.kitchenRollSent(), u"<none>"_s);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestLocalPrinters)
#include "tst_local_printers.moc"
