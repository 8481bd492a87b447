// What belongs to the device: drawers, printers, offline credentials, and what the till still holds
// before it may be reset.

#include "data/db/unknown_outcomes.h"
#include "support/offline_store_ground.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The rows' order carries over into the list, so a comparison with its result checks the order of
// a query as well as which rows it found.
QStringList uuidsOf(const std::vector<LocalShift> &rows) { return fieldOf(rows, &LocalShift::clientUuid); }

// Only the values an insert needs are set. Everything else stays unset, which lets a test save the
// same drawer twice and see what the second save leaves alone.
LocalShiftsCompanion drawer(const QString &uuid, std::int64_t terminal, UtcTime openedAt) {
    return LocalShiftsCompanion::insert(uuid, 3, terminal, openedAt);
}

// Meant for updateShift: the mark for the sent opening is not set here, so the drawer keeps the
// one it has. The mark for the sent closing is written even when it is false.
LocalShiftsCompanion closing(UtcTime at, bool closeSynced = false) {
    return {.closedAt = StoredDateTime(at), .status = u"closed"_s, .closeSynced = closeSynced};
}

// The default mark is set here even when it is false, so saving this printer states the mark
// outright. A test that wants it left out has to build its row from insert alone, as the "Hot
// line" edit does.
LocalPrintersCompanion printer(const QString &id, const QString &role, bool isDefault) {
    auto c = LocalPrintersCompanion::insert(id, u"Printer "_s + id, role, u"network"_s);
    c.isDefault = isDefault;
    return c;
}

// The id is not among the values insert takes, so it is set afterwards. Two calls with one email
// and different ids give two rows, and the time last online then helps decide which of them a
// sign-in finds.
OfflineCredentialsCompanion user(std::int64_t id, const QString &email, const QString &role, UtcTime online) {
    auto c =
        OfflineCredentialsCompanion::insert(email, u"User %1"_s.arg(id), role, u"$argon2id$hash"_s, online);
    c.userId = id;
    c.branchId = std::nullopt;
    c.pinHash = std::nullopt;
    return c;
}
} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data. Tests share no state, as each builds its own OfflineStoreGround, so they can run alone or
// in any order. A helper that takes arguments, such as defaults, belongs above the slots.
class TestOfflineStoreDevice : public QObject {
    Q_OBJECT

    static QMap<QString, bool> defaults(OfflineStoreGround &g) {
        // A QMap sorts by key, so comparisons with this result do not depend on the order in which
        // printers() lists the rows.
        QMap<QString, bool> out;
        for (const auto &p : awaitTask(g.store.printers()))
            out.insert(p.id, p.isDefault);
        return out;
    }

private slots:
    // Follows one drawer through two saves and an update. A save for a known uuid changes the row
    // it finds and touches only the values it was given.
    void aDrawerTakesTheScopeAndKeepsWhatASaveLeavesOut() {
        OfflineStoreGround g;
        auto opened = drawer(u"d1"_s, 4, g.at(0));
        opened.openedBy = u"Ana"_s;
        opened.openingFloat = 50.0;
        opened.companyId = 5; // the store's scope wins
        awaitTask(g.store.saveShift(opened));
        QCOMPARE(awaitTask(g.store.shiftFor(u"d1"_s))->companyId, std::nullopt);
        // Taking a scope also stamps the drawer that was stored without a company: the same row
        // reads as null before this call and as 7 after it.
        awaitTask(g.store.scopeTo(7));
        QCOMPARE(awaitTask(g.store.shiftFor(u"d1"_s))->companyId, std::optional<std::int64_t>(7));

        // Saved again with the values an insert needs and a few more: the others stay.
        auto again = drawer(u"d1"_s, 4, g.at(0));
        // These two are what changes once the server knows the drawer. The opener and the float
        // are left out on purpose, and must still read "Ana" and 50 below.
        again.serverId = 900;
        again.openSynced = true;
        awaitTask(g.store.saveShift(again));
        auto row = awaitTask(g.store.shiftFor(u"d1"_s));
        QCOMPARE(row->serverId, std::optional<std::int64_t>(900));
        QVERIFY(row->openSynced);
        QCOMPARE(row->openedBy, std::optional(u"Ana"_s));
        QCOMPARE(row->openingFloat, 50.0);
        QCOMPARE(row->openedAt, StoredDateTime(g.at(0)));

        awaitTask(g.store.updateShift(u"d1"_s, {.countedCash = 48.5}));
        // An update for a uuid that has no row passes quietly: it neither throws nor creates the
        // drawer, as the last check of this test shows.
        awaitTask(g.store.updateShift(u"gone"_s, {.countedCash = 1.0}));
        row = awaitTask(g.store.shiftFor(u"d1"_s));
        QCOMPARE(row->countedCash, std::optional(48.5));
        QCOMPARE(row->status, u"open"_s);
        QCOMPARE(awaitTask(g.store.shiftFor(u"gone"_s)), std::nullopt);
    }

    // The drawers are saved out of time order, so neither the first nor the latest one stored is
    // the right answer. For terminal 4 the open ones were opened at 1, 3 and 2, and the one at 3
    // wins.
    void theOpenDrawerIsTheOneOpenedLast() {
        OfflineStoreGround g;
        QCOMPARE(awaitTask(g.store.openShift(4)), std::nullopt);
        awaitTask(g.store.saveShift(drawer(u"first"_s, 4, g.at(1))));
        // Opened later than any drawer of terminal 4, so it would be picked if the terminal were
        // not part of the choice.
        awaitTask(g.store.saveShift(drawer(u"other terminal"_s, 5, g.at(9))));
        awaitTask(g.store.saveShift(drawer(u"last"_s, 4, g.at(3))));
        awaitTask(g.store.saveShift(drawer(u"middle"_s, 4, g.at(2))));
        awaitTask(g.store.saveShift(drawer(u"closed"_s, 4, g.at(8))));
        // This drawer was opened at 8, later than "last" at 3. It would win on time alone, so
        // closed drawers have to be left out before the latest is taken.
        awaitTask(g.store.updateShift(u"closed"_s, closing(g.at(9))));
        QCOMPARE(awaitTask(g.store.openShift(4))->clientUuid, u"last"_s);
        // Equal times: the one stored last.
        awaitTask(g.store.saveShift(drawer(u"same time"_s, 4, g.at(3))));
        QCOMPARE(awaitTask(g.store.openShift(4))->clientUuid, u"same time"_s);
        // Another company's drawer is not this scope's.
        awaitTask(g.store.scopeTo(5));
        // Both scopes are needed. The first stamps the drawers with company 5, and the second must
        // not stamp them again. Going straight to 7 would make them drawers of 7, and openShift
        // would find one.
        awaitTask(g.store.scopeTo(7));
        QCOMPARE(awaitTask(g.store.openShift(4)), std::nullopt);
    }

    // The starting time itself is included, and the drawer closed last comes first. With closings
    // at -1, 0 and +5 minutes around t on terminal 4, the result is "after", then "at".
    void closedDrawersSinceATime() {
        OfflineStoreGround g;
        const UtcTime t = g.at(10);
        for (const auto &[uuid, terminal, closedAt] :
             {std::tuple{u"before"_s, 4, -1}, std::tuple{u"at"_s, 4, 0}, std::tuple{u"after"_s, 4, 5},
              std::tuple{u"elsewhere"_s, 5, 5}}) {
            awaitTask(g.store.saveShift(drawer(uuid, terminal, g.at(0))));
            // The third value is an offset in minutes from t. "elsewhere" closes at the same
            // moment as "after", so only its terminal keeps it out.
            awaitTask(g.store.updateShift(uuid, closing(t + std::chrono::minutes(closedAt))));
        }
        // Opened after t but without a closing time, so it must not appear among the closed ones.
        awaitTask(g.store.saveShift(drawer(u"open"_s, 4, g.at(11))));
        // Given in local time, compared as the same instant.
        QCOMPARE(uuidsOf(awaitTask(g.store.closedShifts(LocalTime(t, 2 * 3600), 4))),
                 (QStringList{u"after"_s, u"at"_s}));
    }

    // A drawer is due while its opening or its closing still has to go up. The result is sorted by
    // opening time, 1, 2 and 3, which is neither the order of saving nor that of closing.
    void drawersToSync() {
        OfflineStoreGround g;
        awaitTask(g.store.saveShift(drawer(u"closing due"_s, 4, g.at(2))));
        awaitTask(g.store.updateShift(u"closing due"_s, {.openSynced = true}));
        // The opening has gone up already, and closing() writes the other mark as false, so this
        // drawer is listed for its closing alone.
        awaitTask(g.store.updateShift(u"closing due"_s, closing(g.at(5))));
        awaitTask(g.store.saveShift(drawer(u"done"_s, 4, g.at(0))));
        // With both marks set nothing is left to send, and the drawer drops out although it was
        // opened before the others.
        awaitTask(g.store.updateShift(u"done"_s, {.openSynced = true, .closeSynced = true}));
        awaitTask(g.store.saveShift(drawer(u"opening due"_s, 4, g.at(1))));
        awaitTask(g.store.saveShift(drawer(u"elsewhere"_s, 5, g.at(1))));
        // Not scoped: another company's drawer still has to go up.
        awaitTask(g.store.scopeTo(5));
        awaitTask(g.store.saveShift(drawer(u"of 5"_s, 4, g.at(3))));
        // By now the drawers belong to company 5 while the scope is 7. openShift would find none
        // of them here, but shiftsToSync still has to return them.
        awaitTask(g.store.scopeTo(7));
        QCOMPARE(uuidsOf(awaitTask(g.store.shiftsToSync(4))),
                 (QStringList{u"opening due"_s, u"closing due"_s, u"of 5"_s}));
    }

    // Saving a default printer takes the mark from the others of its role and leaves other roles
    // alone: k2 replaces k1 in the kitchen, while r1 stays the default for receipts.
    void oneDefaultPrinterPerRole() {
        OfflineStoreGround g;
        awaitTask(g.store.savePrinter(printer(u"k1"_s, u"kitchen"_s, true)));
        awaitTask(g.store.savePrinter(printer(u"r1"_s, u"receipt"_s, true)));
        awaitTask(g.store.savePrinter(printer(u"k2"_s, u"kitchen"_s, true)));
        QCOMPARE(defaults(g), (QMap<QString, bool>{{u"k1"_s, false}, {u"k2"_s, true}, {u"r1"_s, true}}));

        // Not default: no other row changes.
        awaitTask(g.store.savePrinter(printer(u"k3"_s, u"kitchen"_s, false)));
        QCOMPARE(defaults(g).value(u"k2"_s), true);
        // The default saved again keeps its own mark.
        awaitTask(g.store.savePrinter(printer(u"k2"_s, u"kitchen"_s, true)));
        QCOMPARE(defaults(g).value(u"k2"_s), true);
        // An edit that leaves the mark out keeps it, and the other values it leaves out.
        auto copies = printer(u"k2"_s, u"kitchen"_s, true);
        copies.copies = 3;
        awaitTask(g.store.savePrinter(copies));
        // Built without the printer() helper so that the default mark and the number of copies
        // stay unset. The name and transport change, while the mark and the 3 copies from the save
        // before must survive.
        awaitTask(g.store.savePrinter(
            LocalPrintersCompanion::insert(u"k2"_s, u"Hot line"_s, u"kitchen"_s, u"usb"_s)));
        const auto all = awaitTask(g.store.printers());
        const auto k2 = std::find_if(all.begin(), all.end(), [](const auto &p) { return p.id == u"k2"_s; });
        QCOMPARE(k2->name, u"Hot line"_s);
        QCOMPARE(k2->transport, u"usb"_s);
        QCOMPARE(k2->copies, 3);
        QVERIFY(k2->isDefault);

        awaitTask(g.store.removePrinter(u"k3"_s));
        // Removing an id that is not stored is no error and takes no other printer with it.
        awaitTask(g.store.removePrinter(u"none"_s));
        QCOMPARE(defaults(g).keys(), (QStringList{u"k1"_s, u"k2"_s, u"r1"_s}));
    }

    // Clearing the old default and saving the new one stand or fall together. If the clearing
    // outlived a refused save, the kitchen would be left with no default printer.
    void aFailedPrinterSaveKeepsTheOldDefault() {
        OfflineStoreGround g;
        awaitTask(g.store.savePrinter(printer(u"k1"_s, u"kitchen"_s, true)));
        // A new printer without its name is refused after the other defaults were cleared.
        QVERIFY_THROWS_EXCEPTION(
            InvalidDataError,
            awaitTask(g.store.savePrinter({.id = u"k2"_s, .role = u"kitchen"_s, .isDefault = true})));
        // Here the role is missing too, and the error is a different type: std::invalid_argument
        // in place of InvalidDataError. A default mark means nothing without the role it is for.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 awaitTask(g.store.savePrinter({.id = u"k3"_s, .isDefault = true})));
        // The map holds k1 alone, which checks two things at once: its mark is back, and neither
        // refused printer left a row behind.
        QCOMPARE(defaults(g), (QMap<QString, bool>{{u"k1"_s, true}}));
    }

    // An expected id of 0 stands for no credential found, matching the fallback in the test's last
    // line.
    void credentialForMatchesTheTypedAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::int64_t>("found");
        QTest::newRow("as stored") << u"ana@shop.test"_s << std::int64_t(2);
        // Spaces and tabs around the address and the case of its letters must not matter. The
        // stored address is in lower case.
        QTest::newRow("capitals and spaces") << u"  Ana@Shop.TEST \t"_s << std::int64_t(2);
        QTest::newRow("other address") << u"bea@shop.test"_s << std::int64_t(3);
        QTest::newRow("unknown") << u"cy@shop.test"_s << std::int64_t(0);
    }
    // An address can have several rows, so finding one means choosing: first the latest time
    // online, then the higher id. For ana that is id 2, online at 5 against 1.
    void credentialForMatchesTheTypedAddress() {
        QFETCH(QString, typed);
        QFETCH(std::int64_t, found);
        OfflineStoreGround g;
        awaitTask(g.store.rememberUser(user(1, u"ana@shop.test"_s, u"cashier"_s, g.at(1))));
        // The same person re-created under a new id, online since.
        awaitTask(g.store.rememberUser(user(2, u"ana@shop.test"_s, u"cashier"_s, g.at(5))));
        // Two rows online at the same time: the higher id.
        awaitTask(g.store.rememberUser(user(3, u"bea@shop.test"_s, u"cashier"_s, g.at(5))));
        // Stored after id 3 but with a lower id, so the two possible tie-breaks disagree: taking
        // the row stored last would give 0, and taking the higher id gives 3.
        awaitTask(g.store.rememberUser(user(0, u"bea@shop.test"_s, u"cashier"_s, g.at(5))));
        const auto credential = awaitTask(g.store.credentialFor(typed));
        QCOMPARE(credential ? credential->userId : 0, found);
    }

    // A user is remembered once per id, so a later save with the same id replaces the role and PIN
    // hash. The managers list follows the role as it is now.
    void usersAndManagers() {
        OfflineStoreGround g;
        awaitTask(g.store.rememberUser(user(5, u"o@shop.test"_s, u"company_owner"_s, g.at(1))));
        awaitTask(g.store.rememberUser(user(3, u"c@shop.test"_s, u"cashier"_s, g.at(1))));
        awaitTask(g.store.rememberUser(user(4, u"m@shop.test"_s, u"branch_manager"_s, g.at(1))));
        awaitTask(g.store.rememberUser(user(6, u"w@shop.test"_s, u"waiter"_s, g.at(1))));
        // Id 3 starts as a cashier and comes back as a branch manager, so it must count among the
        // managers below.
        auto promoted = user(3, u"c@shop.test"_s, u"branch_manager"_s, g.at(2));
        promoted.pinHash = u"$argon2id$pin"_s;
        awaitTask(g.store.rememberUser(promoted));
        const auto row = awaitTask(g.store.credentialForUser(3));
        QCOMPARE(row->role, u"branch_manager"_s);
        QCOMPARE(row->pinHash, std::optional(u"$argon2id$pin"_s));
        QCOMPARE(awaitTask(g.store.credentialForUser(9)), std::nullopt);
        // Sorted by id, though the users were saved as 5, 3, 4. The company owner counts as a
        // manager and the waiter does not.
        QCOMPARE(fieldOf(awaitTask(g.store.managers()), &OfflineCredential::userId),
                 (QList<std::int64_t>{3, 4, 5}));
    }

    // The lines are compared in order and word for word. One and three of a kind are both needed
    // because the wording changes between singular and plural, as in "rider's count" and "riders'
    // counts".
    void holdingForReset_data() {
        QTest::addColumn<int>("each");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one of each") << 1
                                     << QStringList{
                                            u"1 sale not sent to the server"_s,
                                            u"1 table parked on this till alone"_s,
                                            u"1 round for the kitchen not sent"_s,
                                            u"1 spend out of the drawer not sent"_s,
                                            u"1 cash in or out not sent"_s,
                                            u"1 delivery step not sent"_s,
                                            u"1 drawer still open — close it first"_s,
                                            u"1 closed drawer not sent"_s,
                                            u"1 supplier payment not known to have reached the server"_s,
                                            u"1 rider's count not known to have reached the server"_s};
        QTest::newRow("three of each")
            << 3
            << QStringList{u"3 sales not sent to the server"_s,
                           u"3 tables parked on this till alone"_s,
                           u"3 rounds for the kitchen not sent"_s,
                           u"3 spends out of the drawer not sent"_s,
                           u"3 cash ins and outs not sent"_s,
                           u"3 delivery steps not sent"_s,
                           u"3 drawers still open — close it first"_s,
                           u"3 closed drawers not sent"_s,
                           u"3 supplier payments not known to have reached the server"_s,
                           u"3 riders' counts not known to have reached the server"_s};
    }
    // First stores what must not hold a reset back and checks that the count is empty, then adds
    // the same number of each kind that must. Without that first check, a wrongly counted row
    // could not be told from the ones added later.
    void holdingForReset() {
        QFETCH(int, each);
        QFETCH(QStringList, lines);
        OfflineStoreGround g;
        const UtcTime t = g.at(0);
        // What never counts: sales that went up, reads, snapshots, pings, printers, credentials,
        // and drawers closed and sent.
        awaitTask(g.store.holdSale(3, u"up"_s, u"L"_s, Json::object(), Json::object(), t, std::nullopt,
                                   std::nullopt));
        awaitTask(g.store.holdSale(3, u"diff"_s, u"L"_s, Json::object(), Json::object(), t, std::nullopt,
                                   std::nullopt));
        // Both sales held so far get settled below, one as synced and one as a discrepancy, so it
        // does not matter which comes first in this list.
        const auto sales = awaitTask(g.store.allHeld());
        awaitTask(g.store.markSynced(sales.at(0).id, std::nullopt, 1));
        awaitTask(g.store.markDiscrepancy(sales.at(1).id, std::nullopt, 2, Json::object()));
        awaitTask(g.store.rememberRead(u"rider:me"_s, Json::object()));
        // A key kept for the completion of a held sale: the sale counts for itself.
        UnknownOutcomes outcomes(g.store);
        awaitTask(outcomes.keep(u"parked_completion:k"_s, {.clientUuid = u"k"_s, .body = Json::object()}));
        awaitTask(g.store.saveBundle(3, Json::object()));
        awaitTask(g.store.rememberBoard(3, std::nullopt, Json::array()));
        awaitTask(g.store.addRiderPing(std::nullopt, std::nullopt, std::nullopt, 1.0, 2.0, t, std::nullopt));
        awaitTask(g.store.savePrinter(printer(u"p"_s, u"receipt"_s, true)));
        awaitTask(g.store.rememberUser(user(1, u"a@shop.test"_s, u"cashier"_s, t)));
        awaitTask(g.store.saveShift(drawer(u"sent"_s, 4, t)));
        // Only the closing is marked as sent and the opening mark is left as it was, so it is the
        // closing mark that keeps this drawer out of the count.
        awaitTask(g.store.updateShift(u"sent"_s, closing(t, true)));
        QVERIFY(awaitTask(g.store.holdingForReset()).isEmpty());

        // Counted over every company.
        awaitTask(g.store.scopeTo(7));
        for (int i = 0; i < each; ++i) {
            const QString n = QString::number(i);
            awaitTask(g.store.holdSale(3, u"s"_s + n, u"L"_s, Json::object(), Json::object(), t, std::nullopt,
                                       std::nullopt));
            awaitTask(g.store.parkTable(3, std::nullopt, u"h"_s + n, t, u"P"_s, u"dine_in"_s, Json::object(),
                                        Json::object(), std::nullopt, n));
            awaitTask(g.store.queueRound(3, std::nullopt, 100 + i, Json::object(), std::nullopt));
            awaitTask(g.store.holdSpend(1.0, 3, std::nullopt, u"sp"_s + n, std::nullopt, Json::object(), t));
            awaitTask(g.store.holdCashMovement(1.0, 3, u"cm"_s + n, u"in"_s, std::nullopt, 1, u"Float"_s,
                                               std::nullopt, t, u"d"_s));
            awaitTask(g.store.saveShift(drawer(u"open"_s + n, 4, t)));
            awaitTask(g.store.saveShift(drawer(u"closed"_s + n, 4, t)));
            awaitTask(g.store.updateShift(u"closed"_s + n, closing(t)));
            // The ids differ from turn to turn so that every payment and count has a key of its
            // own. A repeated id would ask for the same key again instead of adding one more.
            awaitTask(outcomes.keep(UnknownOutcomes::supplierPayment(10 + i),
                                    {.clientUuid = n, .body = Json::object()}));
            awaitTask(outcomes.keep(UnknownOutcomes::riderCount(20 + i),
                                    {.clientUuid = n, .body = Json::object()}));
            // Sets the company for the next turn: 5 after an even i and 7 after an odd one. With
            // three turns the rows go to 7, 5 and 7, and the scope ends at 5, so a count limited
            // to the current scope would fall short.
            awaitTask(g.store.scopeTo(5 + i % 2 * 2));
        }
        // Delivery steps are dispatch events and rider steps together; a closed parked order counts.
        for (int i = 0; i < each; ++i)
            i % 2 == 0 ? (void)awaitTask(g.store.queueDispatchEvent(u"assign"_s, 3, std::nullopt, t, 40,
                                                                    std::nullopt, std::nullopt, 9, u"Ana"_s))
                       : (void)awaitTask(g.store.queueRiderStep(u"on_duty"_s, std::nullopt, std::nullopt, t));
        // Closing the hold must not lower the number of parked tables, which is still expected to
        // be n.
        awaitTask(g.store.closeHold(u"h0"_s));
        const auto lastSale = awaitTask(g.store.allHeld()).front();
        // A refusal is not an arrival: the number of unsent sales is expected to stay at n after
        // it.
        awaitTask(g.store.markRejected(lastSale.id, u"refused"_s));

        const TillHolding holding = awaitTask(g.store.holdingForReset());
        const std::int64_t n = each;
        // The values go by position, so this line has to follow any change in the order of
        // TillHolding's fields. The two zeros are the sales charged without an answer and the
        // call-centre accepts, which the next test covers.
        QCOMPARE(holding, (TillHolding{n, n, n, n, n, n, n, n, n, n, 0, 0}));
        QVERIFY(!holding.isEmpty());
        QCOMPARE(holding.lines(), lines);
    }

    // A sale charged at the pay sheet without an answer and a call-centre accept not settled hold
    // a reset back as the other writes of unknown outcome do: it would forget the sale's key (the
    // sale charged again would be a second one) and the accept (its kitchen tickets never print).
    void keysOfUnknownOutcomeHoldAResetBack_data() {
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("a sale") << true
                                << QStringList{u"2 sales charged without an answer from the server"_s};
        QTest::newRow("a call-centre accept")
            << false << QStringList{u"3 call-centre accepts not settled (kitchen tickets not printed)"_s};
    }
    // What is kept under either company counts, although the scope is 7 by the time of the count.
    void keysOfUnknownOutcomeHoldAResetBack() {
        QFETCH(bool, sale);
        QFETCH(QStringList, lines);
        OfflineStoreGround g;
        UnknownOutcomes outcomes(g.store);
        // Kept by two companies the till worked for.
        for (const std::int64_t company : {5, 7}) {
            awaitTask(g.store.scopeTo(company));
            if (sale) {
                // One key for each company, "5" and "7", which makes the two sales of the expected
                // line.
                awaitTask(outcomes.keep(UnknownOutcomes::sale(QString::number(company)),
                                        {.clientUuid = QString::number(company), .body = Json::object()}));
            } else {
                Json orders = Json::array({Json{{"order_id", 40 + company}}});
                // Company 7 gets a second order so that orders and kept reads differ in number: 45
                // for company 5, then 47 and 50 for company 7, make three accepts in two reads.
                if (company == 7) orders.push_back(Json{{"order_id", 50}});
                // Both companies use the same key. Reads are kept apart by company, so the second
                // does not overwrite the first.
                awaitTask(g.store.rememberRead(u"callcentre_unknown_accepts"_s, Json{{"orders", orders}}));
            }
        }
        const TillHolding holding = awaitTask(g.store.holdingForReset());
        QVERIFY(!holding.isEmpty());
        QCOMPARE(holding.lines(), lines);
    }

    // A kind with a count of zero gives no line, and the lines keep a fixed order. An empty list
    // therefore goes with isEmpty(), and a single closed drawer not sent is enough to make it
    // false.
    void linesNameOnlyWhatIsHeld() {
        QCOMPARE(
            (TillHolding{.unsentSales = 2, .openDrawers = 1}).lines(),
            (QStringList{u"2 sales not sent to the server"_s, u"1 drawer still open — close it first"_s}));
        QCOMPARE(TillHolding{}.lines(), QStringList());
        QVERIFY(TillHolding{}.isEmpty());
        QVERIFY(!(TillHolding{.closedDrawersNotSent = 1}).isEmpty());
    }
};

// Runs the tests on a QCoreApplication, without a display. The moc include after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOfflineStoreDevice)
#include "tst_offline_store_device.moc"
