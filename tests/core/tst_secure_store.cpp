/*
 * Runs SecureStore over an in-memory secret backend and checks what it answers from memory, what
 * it asks of the backend, and in which order. Most tests build a StoreGround, put a hold or an
 * injected failure on one kind of backend operation, start store calls under a TaskWatch, then
 * release and compare the backend's values, log and call counts. The hold is what makes the states
 * in between visible: a call is made, memory has changed, the backend has not. The backend's
 * contents sit in a shared InMemorySecrets object, so a second store can be opened on them and
 * they can be examined after the store is gone.
 */
#include "core/secure_store.h"

#include "support/in_memory_secret_backend.h"
#include "support/task_watch.h"
#include "support/test_registry.h"

#include <QTest>

#include <array>

using Op = InMemorySecrets::Op;

namespace {
// These keys are spelled out here instead of being taken from the store, so a key changed in the
// store fails a comparison rather than changing both sides at once. A changed key would leave
// values already saved on a device unreachable.
const QString kToken = QStringLiteral("tavrilo.auth.token");
const QString kSession = QStringLiteral("tavrilo.auth.session");
const QString kDeviceToken = QStringLiteral("tavrilo.terminal.device_token");
const QString kClaimSecret = QStringLiteral("tavrilo.terminal.claim_secret");
const QString kSerial = QStringLiteral("tavrilo.terminal.serial");

// One row of the accessor table: a key and the two member functions expected to work on it. The
// pointers are bound to a store at the call, so the same row serves both the first store and a
// fresh one.
struct Accessor {
    const char *key;
    QCoro::Task<OptionalText> (SecureStore::*read)();
    QCoro::Task<> (SecureStore::*write)(OptionalText);
};

// The size is written out and has to follow the rows. One row too many does not compile, but a
// size larger than the rows would leave entries with a null key and null member pointers.
const std::array<Accessor, 13> kAccessors{{
    {"tavrilo.api.base_url", &SecureStore::baseUrl, &SecureStore::setBaseUrl},
    {"tavrilo.auth.token", &SecureStore::sessionToken, &SecureStore::setSessionToken},
    {"tavrilo.auth.session", &SecureStore::session, &SecureStore::setSession},
    {"tavrilo.auth.pin_email", &SecureStore::pinEmail, &SecureStore::setPinEmail},
    {"tavrilo.clock.last_server_at", &SecureStore::lastServerAt, &SecureStore::setLastServerAt},
    {"tavrilo.db.key", &SecureStore::databaseKey, &SecureStore::setDatabaseKey},
    {"tavrilo.device.kind", &SecureStore::deviceKind, &SecureStore::setDeviceKind},
    {"tavrilo.printing.local_printers", &SecureStore::localPrinters, &SecureStore::setLocalPrinters},
    {"tavrilo.terminal.info", &SecureStore::terminal, &SecureStore::setTerminal},
    {"tavrilo.terminal.device_token", &SecureStore::deviceToken, &SecureStore::setDeviceToken},
    {"tavrilo.terminal.claim_secret", &SecureStore::claimSecret, &SecureStore::setClaimSecret},
    {"tavrilo.terminal.serial", &SecureStore::serial, &SecureStore::setSerial},
    {"tavrilo.terminal.serial_source", &SecureStore::serialSource, &SecureStore::setSerialSource},
}};

// A store over an in-memory backend whose contents the test keeps.
struct StoreGround {
    // Declaration order matters here: the backend is built from the secrets and the store from the
    // backend, and destruction runs the other way, so the store goes before the backend it works
    // on.
    std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>();
    InMemorySecretBackend backend{secrets};
    SecureStore store{backend};
};

// Takes over the task and insists that it has already finished. With a hold on reads this doubles
// as a check: a read that went to the backend would still be waiting, and the throw would end the
// test.
OptionalText readNow(QCoro::Task<OptionalText> task) {
    TaskWatch<OptionalText> watch(std::move(task));
    if (!watch.isDone()) throw std::logic_error("the read did not finish at once");
    return watch.value();
}
} // namespace

// Qt Test runs each private slot as a test, and one with a twin ending in _data runs once per row
// of it. Each run builds its own store and secrets, so no state passes from one row to the next.
class TestSecureStore : public QObject {
    Q_OBJECT
private slots:
    void eachAccessorKeepsItsOwnKey_data() {
        // An index goes into the column because int is a type Qt Test can already store and fetch;
        // the member pointers stay in the table.
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(kAccessors.size()); ++i)
            QTest::newRow(kAccessors[i].key) << i;
    }
    // Writes through one accessor, reads back through a second store, then writes none. An
    // accessor pair wired to a neighbour's key fails at the first map comparison, even if its
    // reader and writer agree with each other.
    void eachAccessorKeepsItsOwnKey() {
        QFETCH(int, index);
        const Accessor &accessor = kAccessors[index];
        const QString key = QString::fromLatin1(accessor.key);
        StoreGround ground;
        TaskWatch<> written((ground.store.*accessor.write)(QStringLiteral("value")));
        QVERIFY(written.succeeded());
        // The whole map is compared, not just the one key, so a write that also touched another
        // key would fail.
        QCOMPARE(ground.secrets->values, (std::map<QString, QString>{{key, QStringLiteral("value")}}));

        // The first store would answer from memory. A new one over the same backend has nothing
        // remembered, so its answer proves what was really saved.
        SecureStore fresh(ground.backend);
        QCOMPARE(readNow((fresh.*accessor.read)()), OptionalText(QStringLiteral("value")));
        QCOMPARE(ground.secrets->calls(Op::Read, key), 1);

        TaskWatch<> removed((fresh.*accessor.write)(std::nullopt));
        QVERIFY(removed.succeeded());
        // Writing none has to remove the entry; a key left behind with an empty string would still
        // fail here.
        QVERIFY(ground.secrets->values.empty());
    }

    // Absence gets its own row because it has to be remembered too: without that, a key that was
    // never written would cost a backend read at each call.
    void readsTheStoreOnceThenAnswersFromMemory_data() {
        QTest::addColumn<OptionalText>("stored");
        QTest::newRow("never written") << OptionalText();
        QTest::newRow("written before") << OptionalText(QStringLiteral("abc"));
    }
    void readsTheStoreOnceThenAnswersFromMemory() {
        QFETCH(OptionalText, stored);
        StoreGround ground;
        // Placed straight into the backend's map, past the store, so memory knows nothing of it
        // and the first read has to fetch it.
        if (stored) ground.secrets->values[kDeviceToken] = *stored;

        QCOMPARE(readNow(ground.store.deviceToken()), stored);
        // Held reads would leave the task waiting: a read from memory must not reach the store.
        ground.secrets->hold(Op::Read);
        QCOMPARE(readNow(ground.store.deviceToken()), stored);
        QCOMPARE(readNow(ground.store.deviceToken()), stored);
        // Counted over all keys: three reads of the device token, one backend call.
        QCOMPARE(ground.secrets->calls(Op::Read), 1);
        QVERIFY(!ground.secrets->isHolding());
        ground.secrets->release();
    }

    // Memory takes the new value when the setter is called, not when the backend confirms it. With
    // the write held, a reader already gets "t-1" while the backend's map has no token yet.
    void aWriteIsReadBackBeforeTheStoreHasIt() {
        StoreGround ground;
        ground.secrets->hold(Op::Write);
        TaskWatch<> written(ground.store.setSessionToken(QStringLiteral("t-1")));
        QVERIFY(ground.secrets->isHolding());
        QVERIFY(!written.isDone());

        QCOMPARE(readNow(ground.store.sessionToken()), OptionalText(QStringLiteral("t-1")));
        QVERIFY(!ground.secrets->values.contains(kToken));
        // No read was even queued. One that waited its turn behind the held write would have made
        // readNow throw above.
        QCOMPARE(ground.secrets->calls(Op::Read), 0);

        ground.secrets->release();
        QVERIFY(written.succeeded());
        QCOMPARE(ground.secrets->values.at(kToken), QStringLiteral("t-1"));
    }

    // The API client starts writes it never waits for.
    void aWriteNobodyWaitsForStillLands() {
        StoreGround ground;
        ground.secrets->hold(Op::Write);
        // The returned task is destroyed at the end of this statement, while its write is still
        // held. The write therefore cannot depend on the caller keeping the task; the cast marks
        // the result as dropped on purpose.
        static_cast<void>(ground.store.setLastServerAt(QStringLiteral("2024-03-05T14:07:09.000Z")));
        ground.secrets->release();
        QCOMPARE(ground.secrets->values.at(QStringLiteral("tavrilo.clock.last_server_at")),
                 QStringLiteral("2024-03-05T14:07:09.000Z"));
    }

    // Clearing is checked in two places: the store that did it must remember the absence, and a
    // store opened later must find the key gone from the backend.
    void writingNoneDeletesTheKeyForLaterInstances() {
        StoreGround ground;
        ground.secrets->values[kClaimSecret] = QStringLiteral("secret");
        TaskWatch<> cleared(ground.store.setClaimSecret(std::nullopt));
        QVERIFY(cleared.succeeded());
        QCOMPARE(ground.secrets->calls(Op::Remove, kClaimSecret), 1);
        QCOMPARE(readNow(ground.store.claimSecret()), OptionalText());

        SecureStore fresh(ground.backend);
        QCOMPARE(readNow(fresh.claimSecret()), OptionalText());
        // The one read belongs to the fresh store. The store that cleared the key answered from
        // memory, or this would be two.
        QCOMPARE(ground.secrets->calls(Op::Read, kClaimSecret), 1);
    }

    // Starts a write, a removal, a read and another write in a row while writes are held. Removals
    // and reads are not held, so the log shows whether they wait for the first write or overtake
    // it.
    void operationsRunOneAtATimeInTheOrderAsked() {
        StoreGround ground;
        ground.secrets->hold(Op::Write);
        TaskWatch<> first(ground.store.setSerial(QStringLiteral("win-1")));
        TaskWatch<> second(ground.store.setClaimSecret(std::nullopt));
        TaskWatch<OptionalText> third(ground.store.deviceToken());
        TaskWatch<> fourth(ground.store.setSession(QStringLiteral("{}")));
        // One entry although four operations were asked for: the other three are queued in the
        // store and have not reached the backend.
        QCOMPARE(ground.secrets->log, QStringList{QStringLiteral("write tavrilo.terminal.serial")});

        ground.secrets->release();
        QVERIFY(first.succeeded() && second.succeeded() && third.succeeded() && fourth.succeeded());
        QCOMPARE(ground.secrets->log, (QStringList{QStringLiteral("write tavrilo.terminal.serial"),
                                                   QStringLiteral("remove tavrilo.terminal.claim_secret"),
                                                   QStringLiteral("read tavrilo.terminal.device_token"),
                                                   QStringLiteral("write tavrilo.auth.session")}));
    }

    // A failure belongs to the caller whose write failed. The write queued behind it must still
    // run, or one bad key would block the store from then on.
    void aFailedWriteIsReportedAndTheQueueGoesOn() {
        StoreGround ground;
        // The failure is tied to the token's key, so the device token's write, of the same kind
        // and released by the same call, goes through.
        ground.secrets->failKey(Op::Write, kToken);
        ground.secrets->hold(Op::Write);
        TaskWatch<> failing(ground.store.setSessionToken(QStringLiteral("t-2")));
        TaskWatch<> behind(ground.store.setDeviceToken(QStringLiteral("d-2")));
        ground.secrets->release();

        QVERIFY(failing.failedWith<SecretStoreError>());
        QVERIFY(behind.succeeded());
        QCOMPARE(ground.secrets->values, (std::map<QString, QString>{{kDeviceToken, QStringLiteral("d-2")}}));
        // Memory keeps the new value all the same.
        QCOMPARE(readNow(ground.store.sessionToken()), OptionalText(QStringLiteral("t-2")));
        // Zero reads show that "t-2" came from memory; the backend never got it.
        QCOMPARE(ground.secrets->calls(Op::Read), 0);
    }

    void aFailedReadRewritesTheStoreFromMemory_data() {
        QTest::addColumn<bool>("rewriteOfTokenFails");
        QTest::newRow("every rewrite succeeds") << false;
        QTest::newRow("one rewrite fails") << true;
    }
    // Fills memory with two values and one known absence, empties the backend behind the store's
    // back, then fails a read. That read answers none to its caller, and the store puts back what
    // memory still holds.
    void aFailedReadRewritesTheStoreFromMemory() {
        QFETCH(bool, rewriteOfTokenFails);
        StoreGround ground;
        QVERIFY(TaskWatch<>(ground.store.setSessionToken(QStringLiteral("t-3"))).succeeded());
        QVERIFY(TaskWatch<>(ground.store.setDeviceToken(QStringLiteral("d-3"))).succeeded());
        QCOMPARE(readNow(ground.store.serial()), OptionalText()); // known absent
        ground.secrets->values.clear();                           // the store lost its contents
        // Consumed by the next read, which is the one of the claim secret below; reads after that
        // work again.
        ground.secrets->failNext(Op::Read);
        if (rewriteOfTokenFails) ground.secrets->failKey(Op::Write, kToken);

        // Logged without any value: only the key and the store's own words.
        QTest::ignoreMessage(QtWarningMsg,
                             "reading \"tavrilo.terminal.claim_secret\" failed; rewriting the "
                             "store from memory: injected failure: read tavrilo.terminal.claim_secret");
        QCOMPARE(readNow(ground.store.claimSecret()), OptionalText());

        // With the token's rewrite failing, the device token is still expected, so one failed
        // rewrite must not stop the others. Otherwise both "d-3" and "t-3" come back.
        std::map<QString, QString> expected{{kDeviceToken, QStringLiteral("d-3")}};
        if (!rewriteOfTokenFails) expected[kToken] = QStringLiteral("t-3");
        QCOMPARE(ground.secrets->values, expected);
        // The serial was remembered as absent. That is nothing to write back, and no reason to
        // send a removal either.
        QCOMPARE(ground.secrets->calls(Op::Write, kSerial), 0);
        QCOMPARE(ground.secrets->calls(Op::Remove, kSerial), 0);

        // The failed key was not remembered: the next read asks the store again.
        ground.secrets->values[kClaimSecret] = QStringLiteral("c-3");
        QCOMPARE(readNow(ground.store.claimSecret()), OptionalText(QStringLiteral("c-3")));
        QCOMPARE(ground.secrets->calls(Op::Read, kClaimSecret), 2);
    }

    // The database's opening must tell a store that holds no key from one it could not read.
    void theDatabaseKeyReaderReportsAFailedRead_data() {
        QTest::addColumn<OptionalText>("stored");
        QTest::addColumn<bool>("readFails");
        QTest::newRow("stored") << OptionalText(QStringLiteral("k-8")) << false;
        QTest::newRow("absent") << OptionalText() << false;
        QTest::newRow("store fails the read") << OptionalText(QStringLiteral("k-8")) << true;
    }
    // Unlike the lenient read, this one throws SecretStoreError when the backend fails and leaves
    // the backend alone. Where the read works, it answers and remembers as databaseKey does.
    void theDatabaseKeyReaderReportsAFailedRead() {
        QFETCH(OptionalText, stored);
        QFETCH(bool, readFails);
        const QString key = QStringLiteral("tavrilo.db.key");
        StoreGround ground;
        // Something in memory that a lenient failed read would write back.
        QVERIFY(TaskWatch<>(ground.store.setDeviceToken(QStringLiteral("d-8"))).succeeded());
        // From here "d-8" exists in memory alone. A rewrite would show twice: as a second write in
        // the count and as an extra key in the map.
        ground.secrets->values.clear();
        if (stored) ground.secrets->values[key] = *stored;
        // The expected warning has to be registered before the read starts. Qt Test also fails the
        // test if the message never comes, so this checks the log line as well.
        if (readFails) {
            ground.secrets->failNext(Op::Read);
            QTest::ignoreMessage(QtWarningMsg, "reading \"tavrilo.db.key\" failed; the caller is told: "
                                               "injected failure: read tavrilo.db.key");
        }

        TaskWatch<OptionalText> reading(ground.store.databaseKeyOrFailure());
        QVERIFY(reading.isDone());
        if (readFails) {
            QVERIFY(reading.failedWith<SecretStoreError>());
            // Nothing was rewritten, and the next read asks the store again.
            QCOMPARE(ground.secrets->calls(Op::Write), 1);
            // Reading through the optional is valid because the row with a failing read stores
            // "k-8". The map must hold that key alone, without the device token.
            QCOMPARE(ground.secrets->values, (std::map<QString, QString>{{key, *stored}}));
            QCOMPARE(readNow(ground.store.databaseKeyOrFailure()), stored);
            QCOMPARE(ground.secrets->calls(Op::Read, key), 2);
        } else {
            QCOMPARE(reading.value(), stored);
            // Remembered like any other read.
            QCOMPARE(readNow(ground.store.databaseKey()), stored);
            // The second answer came through another accessor and still cost no backend call, so
            // both share the one remembered value.
            QCOMPARE(ground.secrets->calls(Op::Read, key), 1);
        }
    }

    // A read that waits while the key changes must not leave memory older than the store.
    void aReadUnderWayNeverHidesALaterChange_data() {
        QTest::addColumn<bool>("readAtTheStore"); // else it waits in the queue behind a write
        QTest::addColumn<bool>("wipe");           // else the key is written
        QTest::addColumn<OptionalText>("answered");
        QTest::addColumn<OptionalText>("later");
        // In the rows below, "answered" is what the waiting read returns and "later" what a read
        // after the change returns. The two differ for the wipe alone.
        const OptionalText old(QStringLiteral("old")), fresh(QStringLiteral("new"));
        QTest::newRow("queued read, then a write") << false << false << fresh << fresh;
        // The backend is asked while it still holds "old", since the write waits behind the read.
        // The reader gets "new" all the same, because memory changed in the meantime and wins over
        // the backend's answer.
        QTest::newRow("read at the store, then a write") << true << false << fresh << fresh;
        // After a wipe memory has nothing newer to offer, so the reader gets "old". That value
        // must not be remembered, or the wiped token would come back at the next read.
        QTest::newRow("read at the store, then a wipe") << true << true << old << OptionalText();
    }
    void aReadUnderWayNeverHidesALaterChange() {
        QFETCH(bool, readAtTheStore);
        QFETCH(bool, wipe);
        QFETCH(OptionalText, answered);
        QFETCH(OptionalText, later);
        StoreGround ground;
        ground.secrets->values[kToken] = QStringLiteral("old");

        // Needed in one kind of row, but it has to live until after the release, so it is declared
        // outside the branch and filled inside it.
        std::optional<TaskWatch<>> before;
        if (readAtTheStore) {
            ground.secrets->hold(Op::Read);
        } else {
            ground.secrets->hold(Op::Write);
            before.emplace(ground.store.setSerial(QStringLiteral("win-4")));
        }
        TaskWatch<OptionalText> reading(ground.store.sessionToken());
        QVERIFY(ground.secrets->isHolding());
        TaskWatch<> change(wipe ? ground.store.wipe() : ground.store.setSessionToken(QStringLiteral("new")));
        ground.secrets->release();

        QVERIFY(change.succeeded());
        QCOMPARE(reading.value(), answered);
        QCOMPARE(readNow(ground.store.sessionToken()), later);
        // Worked out per row: the queued read finds "new" in memory and costs 0 calls; the read at
        // the store costs 1; the wipe row costs 2, as the later read has to ask again.
        QCOMPARE(ground.secrets->calls(Op::Read, kToken), (readAtTheStore ? 1 : 0) + (wipe ? 1 : 0));
    }

    void wipeForgetsMemoryAndEmptiesTheStore_data() {
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("store empties") << false;
        QTest::newRow("store refuses") << true;
    }
    // Brings one value into memory by writing and one by reading, then wipes. A refused wipe is
    // reported to the caller, yet memory is emptied in both rows.
    void wipeForgetsMemoryAndEmptiesTheStore() {
        QFETCH(bool, storeFails);
        StoreGround ground;
        ground.secrets->values[kSerial] = QStringLiteral("win-5");
        QVERIFY(TaskWatch<>(ground.store.setDeviceToken(QStringLiteral("d-5"))).succeeded());
        QCOMPARE(readNow(ground.store.serial()), OptionalText(QStringLiteral("win-5")));
        if (storeFails) ground.secrets->failNext(Op::RemoveAll);

        TaskWatch<> wiped(ground.store.wipe());
        QCOMPARE(wiped.failedWith<SecretStoreError>(), storeFails);
        QCOMPARE(wiped.succeeded(), !storeFails);

        // Memory is empty either way: reads go back to the store and find what it still has.
        QCOMPARE(readNow(ground.store.deviceToken()),
                 storeFails ? OptionalText(QStringLiteral("d-5")) : OptionalText());
        QCOMPARE(readNow(ground.store.serial()),
                 storeFails ? OptionalText(QStringLiteral("win-5")) : OptionalText());
        QCOMPARE(ground.secrets->calls(Op::Read, kDeviceToken), 1);
        // The serial was read once before the wipe and once after it. The device token above has a
        // single read, since before the wipe it was known from its own write.
        QCOMPARE(ground.secrets->calls(Op::Read, kSerial), 2);
    }

    // The two removals run one after the other, token first, so a stop between them leaves a
    // session without a token and not a usable token behind.
    void clearSessionRemovesTheTokenBeforeTheSession() {
        StoreGround ground;
        ground.secrets->values[kToken] = QStringLiteral("t-6");
        ground.secrets->values[kSession] = QStringLiteral("{\"user\":1}");
        ground.secrets->hold(Op::Remove);
        TaskWatch<> clearing(ground.store.clearSession());
        QCOMPARE(ground.secrets->log, QStringList{QStringLiteral("remove tavrilo.auth.token")});
        // The session is not even cleared in memory until the token's removal has ended: a read
        // of it now has to queue (and, by its turn, finds the session cleared).
        TaskWatch<OptionalText> session(ground.store.session());
        QVERIFY(!session.isDone());
        ground.secrets->release();

        QVERIFY(clearing.succeeded());
        QCOMPARE(session.value(), OptionalText());
        // The log has no read in it: by its turn the queued read found the session cleared in
        // memory and did not ask the backend.
        QCOMPARE(ground.secrets->log, (QStringList{QStringLiteral("remove tavrilo.auth.token"),
                                                   QStringLiteral("remove tavrilo.auth.session")}));
        QVERIFY(ground.secrets->values.empty());
    }

    // Taking the registry down destroys the store, then its backend, while work is still queued.
    void workQueuedAtTeardownNeverReachesTheGoneBackend() {
        auto secrets = std::make_shared<InMemorySecrets>();
        // The watches are declared outside the block because the tasks have to be examined after
        // the registry, the store and the backend are destroyed.
        std::optional<TaskWatch<>> inFlight, queuedWrite;
        std::optional<TaskWatch<OptionalText>> queuedRead;
        {
            TestRegistry registry;
            // The registry owns the backend and destroys it at the end of the block. The secrets
            // it works on are shared with the test, so the held write still has a place to land.
            registry->put<SecretBackend>(secretBackendProvider,
                                         std::make_unique<InMemorySecretBackend>(secrets));
            SecureStore &store = registry->read(secureStoreProvider);
            secrets->hold(Op::Write);
            inFlight.emplace(store.setSessionToken(QStringLiteral("t-7")));
            queuedWrite.emplace(store.setSession(QStringLiteral("{}")));
            queuedRead.emplace(store.deviceToken());
        }
        // Still held after the teardown: the write under way was neither cancelled nor finished by
        // destroying the store.
        QVERIFY(secrets->isHolding());
        secrets->release();

        // What had reached the store finishes; what had not fails or answers none, untouched.
        QVERIFY(inFlight->succeeded());
        QCOMPARE(secrets->values, (std::map<QString, QString>{{kToken, QStringLiteral("t-7")}}));
        // A lost write has to be reported, since its value was not saved. The queued read ends
        // with none, the same answer as for an absent key.
        QVERIFY(queuedWrite->failedWith<SecretStoreError>());
        QCOMPARE(queuedRead->value(), OptionalText());
        QCOMPARE(secrets->log, QStringList{QStringLiteral("write tavrilo.auth.token")});
    }
};

// Runs the tests under a QCoreApplication, as nothing here needs a window. The moc include below
// is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
