// The pass banner on the fake service: the ready plates as cards (count, name, where and minutes,
// late marks), polling for its branch with "mine" as the host sets it, a tap collects, and no
// space without plates. Screenshots of the banner.

#include "features/kitchen_alerts/pass_banner_controller.h"
#include "kitchen_alerts/alerts_till.h"
#include "support/json_of.h"
#include "support/qml_harness.h"
#include "support/wide_ids.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {
// Branch is a var, not an int, so a test can also set it to an invalid QVariant, which QML sees as
// undefined and which stands for "no branch". Both host properties are bound into the banner, so
// setting them from C++ on the root object reaches it as a host page's change would.
const QByteArray passPart = R"(
import QtQuick
import Tavrilo
Item {
    id: host
    width: 1000
    height: 300
    property var branch: 3
    property bool mine: true
    PassBanner { width: parent.width; branchId: host.branch; mine: host.mine }
}
)";

// Counts back from the till's own clock rather than the system's: 7min gives a ready_at seven
// minutes before the till's now.
QString readyAgo(const FakeServiceTill &till, std::chrono::minutes ago) {
    return toIsoUtcText(till.clock->now() - ago);
}

// Reads one named text inside one plate's card. The search starts at the card because the same
// part names repeat on each card. Two different markers come back on failure, so a failed compare
// tells a missing card from a part that is absent or not shown.
QString cardText(QmlHarness &h, int id, const QString &name) {
    QQuickItem *card = h.findVisible(u"pass-plate-"_s + QString::number(id));
    if (!card) return u"<no card>"_s;
    // Walks the visual children depth first; it is a std::function because the lambda has to call
    // itself. A child with the right name that is not shown does not end the search: its own
    // children and then its siblings are still tried.
    std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *from) -> QQuickItem * {
        for (QQuickItem *child : from->childItems()) {
            if (child->objectName() == name && shown(child)) return child;
            if (QQuickItem *deeper = walk(child)) return deeper;
        }
        return nullptr;
    };
    QQuickItem *item = walk(card);
    return item ? item->property("text").toString() : u"<hidden>"_s;
}
} // namespace

class TestPassBanner : public QObject {
    Q_OBJECT
private slots:
    void showsThePlates() {
        AlertsTill till;
        // Each plate has a different shape. The first has a table and is older than the five
        // warning minutes, the second has an order number in place of a table, and the third has
        // neither a place nor a ready_at.
        const Json plates = {{{"id", 1},
                              {"quantity", 2},
                              {"name", "Chicken karahi"},
                              {"variant_name", "Full"},
                              {"table_number", "4"},
                              {"ready_at", readyAgo(till.till, 7min).toStdString()}},
                             {{"id", 2},
                              {"quantity", 1.5},
                              {"name", "Seekh kebab"},
                              {"order_no", "A-118"},
                              {"ready_at", readyAgo(till.till, 1min).toStdString()}},
                             {{"id", 3}, {"quantity", 1}, {"name", "Mint lemonade"}}};
        till.service()
            .on("GET", u"kitchen/pass"_s)
            .reply(200, {{"data", plates}, {"meta", {{"warn_minutes", 5}}}});
        // Set up before the banner loads, because the tap further down posts to this path.
        till.service().on("POST", u"kitchen/plates/2/collected"_s).reply(200);
        QmlHarness h({1000, 300});
        QVERIFY(h.loadSource(passPart));
        // The plates come with an asynchronous reply, so the first checks have to wait; once the
        // first card is filled, the others from the same reply can be compared directly.
        QTRY_VERIFY(h.findVisible(u"pass-banner"_s));
        QTRY_COMPARE(cardText(h, 1, u"pass-plate-name"_s), u"Chicken karahi"_s);
        QCOMPARE(h.findVisible(u"pass-title"_s)->property("text").toString(), u"Ready to collect · 3"_s);
        QCOMPARE(cardText(h, 1, u"pass-plate-count"_s), u"2×"_s);
        QCOMPARE(cardText(h, 1, u"pass-plate-line"_s), u"Table 4 · 7m"_s);
        QCOMPARE(cardText(h, 2, u"pass-plate-count"_s), u"1×"_s);
        QCOMPARE(cardText(h, 2, u"pass-plate-line"_s), u"A-118 · 1m"_s);
        // With no place and no ready time there is nothing to write, so the line is expected to be
        // hidden rather than shown empty.
        QCOMPARE(cardText(h, 3, u"pass-plate-line"_s), u"<hidden>"_s);
        auto *controller = h.root()->findChild<PassBannerController *>();
        // The late mark is read from the model, not from the look of the card: 7 minutes is past
        // warn_minutes of 5, while the second plate's 1 minute is not.
        QCOMPARE(controller->rows()->data(controller->rows()->index(0), PlateRowsModel::LateRole).toBool(),
                 true);
        QCOMPARE(controller->rows()->data(controller->rows()->index(1), PlateRowsModel::LateRole).toBool(),
                 false);
        QCOMPARE(controller->rows()->data(controller->rows()->index(1), PlateRowsModel::LabelRole).toString(),
                 u"Collected: 1.5 × Seekh kebab for A-118"_s);
        // One request so far, carrying the host's starting values: branch 3, and mine written as
        // 1.
        const auto polls = till.service().requestsTo("GET", u"kitchen/pass"_s);
        QCOMPARE(polls.size(), 1);
        QCOMPARE(polls[0].queryValue(u"branch_id"_s), u"3"_s);
        QCOMPARE(polls[0].queryValue(u"mine"_s), u"1"_s);
        QCOMPARE(till.chimes(), 3);
        QVERIFY(!h.screenshot(u"pass-banner"_s).isEmpty());

        // The card's going and the request's arrival are waited for separately, since neither
        // promises that the other has happened. The title then counts the two plates that remain.
        QVERIFY(h.click(u"pass-plate-2"_s));
        QTRY_VERIFY(!h.findVisible(u"pass-plate-2"_s));
        QTRY_COMPARE(till.service().requestsTo("POST", u"kitchen/plates/2/collected"_s).size(), 1);
        QCOMPARE(h.findVisible(u"pass-title"_s)->property("text").toString(), u"Ready to collect · 2"_s);
        QML_VERIFY_CLEAN(h);
    }

    // The host's branch and "mine" tune the poller; no branch stops it; leaving stops it too.
    void theHostTunesIt() {
        AlertsTill till;
        till.service().on("GET", u"kitchen/pass"_s).reply(200, {{"data", {{{"id", 9}, {"name", "Tea"}}}}});
        // Taken from the till's registry and held outside the inner block, so the poller can still
        // be asked about its state once the QML is gone.
        PassNotifier &pass = till.till.registry->read(passProvider);
        {
            // Lives only to the end of the inner block; its destruction is the "leaving" that the
            // last two checks are about.
            QmlHarness h({1000, 300});
            QVERIFY(h.loadSource(passPart));
            QTRY_VERIFY(h.findVisible(u"pass-plate-9"_s));
            h.root()->setProperty("mine", false);
            h.root()->setProperty("branch", 4);
            // Awaiting a refresh by hand gives a request made after both changes without waiting
            // for the next poll, so the last one recorded must carry the new values.
            awaitTask(pass.refresh());
            const auto polls = till.service().requestsTo("GET", u"kitchen/pass"_s);
            QCOMPARE(polls.last().queryValue(u"branch_id"_s), u"4"_s);
            // When mine is off, the parameter is left out altogether, not sent as 0.
            QVERIFY(!polls.last().query.hasQueryItem(u"mine"_s));
            // An invalid QVariant clears the branch. Polling has to stop and the banner has to go,
            // although plate 9 had been on show; setting branch 4 again must bring both back.
            h.root()->setProperty("branch", QVariant());
            QTRY_VERIFY(!pass.state().polling);
            QVERIFY(!h.findVisible(u"pass-banner"_s));
            h.root()->setProperty("branch", 4);
            QTRY_VERIFY(h.findVisible(u"pass-plate-9"_s));
        }
        QTRY_VERIFY(!pass.state().polling);
        QVERIFY(!till.awake(u"pass"_s));
    }

    // A plate id no JS number holds is collected whole, never as the plate beside it; a text that
    // is no id collects nothing.
    void wideIdsGoUpWhole_data() {
        // The id travels as a 64-bit integer from the table to the test, so no step on the C++
        // side rounds it.
        QTest::addColumn<qint64>("id");
        for (const wide_ids::WideId &wide : wide_ids::all)
            QTest::newRow(wide.name) << qint64(wide.id);
    }
    void wideIdsGoUpWhole() {
        QFETCH(qint64, id);
        AlertsTill till;
        const QString ours = QString::number(id);
        // The two ids are neighbours because rounding lands on a neighbour: above 2^53 a double
        // cannot hold every integer, so 9007199254740993 would become 9007199254740992. With both
        // plates listed, a rounded id would collect the wrong one instead of merely failing.
        till.service()
            .on("GET", u"kitchen/pass"_s)
            .reply(200, {{"data",
                          Json::array({{{"id", id}, {"name", "Tea"}}, {{"id", id - 1}, {"name", "Chai"}}})}});
        QmlHarness h({1000, 300});
        QVERIFY(h.loadSource(passPart));
        auto *controller = h.root()->findChild<PassBannerController *>();
        QTRY_VERIFY(h.findVisible(u"pass-plate-"_s + ours));
        // Handed straight to the controller, since no card carries such a text. Both plates must
        // still be counted afterwards.
        for (const QString &garbage : wide_ids::garbage)
            controller->collect(garbage);
        QCOMPARE(controller->count(), 2);
        QVERIFY(h.click(u"pass-plate-"_s + ours));
        QTRY_COMPARE(till.service().requestsTo("POST", u"kitchen/plates/"_s + ours + u"/collected"_s).size(),
                     1);
        // Checked after the right request has arrived, so a zero here means that the tap went to
        // its own plate and not that nothing was sent yet.
        QCOMPARE(till.service()
                     .requestsTo("POST", u"kitchen/plates/"_s + QString::number(id - 1) + u"/collected"_s)
                     .size(),
                 0);
        QVERIFY(h.findVisible(u"pass-plate-"_s + QString::number(id - 1)));
        QML_VERIFY_CLEAN(h);
    }
};

QTEST_MAIN(TestPassBanner)
#include "tst_pass_banner.moc"
