// Reading an order map of any shape, and merging the service's answers over the order shown: the
// order detail and its actions rely on both never failing on an odd value.

#include "features/sales/order_detail_state.h"
#include "features/sales/order_fields.h"
#include "support/json_of.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;
using namespace order_fields;

class TestOrderFields : public QObject {
    Q_OBJECT
private slots:
    // Each value is written as JSON text and parsed in the test, so the readers meet the types a
    // real answer has. Fractions are cut toward zero (-2.5 gives -2, not -3), 1e30 stops at the
    // highest 64-bit number, and a quoted "12" counts as text only.
    void readers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("asInteger");
        QTest::addColumn<double>("asNumber");
        QTest::addColumn<QString>("asText");
        QTest::newRow("whole") << "12" << qint64(12) << 12.0 << "12";
        QTest::newRow("fraction truncates") << "12.9" << qint64(12) << 12.9 << "12.9";
        QTest::newRow("negative fraction") << "-2.5" << qint64(-2) << -2.5 << "-2.5";
        QTest::newRow("whole float") << "2.0" << qint64(2) << 2.0 << "2";
        // The text is the exact value of the double nearest to 1e30, written out without an
        // exponent, which is why its last digits are not zeros.
        QTest::newRow("huge clamps") << "1e30" << std::numeric_limits<qint64>::max() << 1e30
                                     << "1000000000000000019884624838656";
        QTest::newRow("text is no number") << "\"12\"" << qint64(0) << 0.0 << "12";
        QTest::newRow("null") << "null" << qint64(0) << 0.0 << "";
        QTest::newRow("bool") << "true" << qint64(0) << 0.0 << "true";
        QTest::newRow("list") << "[1]" << qint64(0) << 0.0 << "[1]";
    }
    void readers() {
        QFETCH(QString, value);
        QFETCH(qint64, asInteger);
        QFETCH(double, asNumber);
        QFETCH(QString, asText);
        const Json json = jsonOf(value.toStdString());
        QCOMPARE(integer(json), asInteger);
        QCOMPARE(number(json), asNumber);
        QCOMPARE(text(json), asText);
    }

    void mapsKeepOnlyObjects() {
        // Five entries, two of them objects: the others are dropped without an error and the order
        // is kept, so the second result is the one with "b".
        const Json list = jsonOf(R"([{"a": 1}, 2, "x", null, {"b": 2}])");
        const std::vector<Json> found = maps(list);
        QCOMPARE(found.size(), size_t(2));
        QCOMPARE(found[1].at("b").get<int>(), 2);
        // A value of the wrong shape gives an empty result, not an exception: an object is no list
        // of maps, and a list has no "id".
        QVERIFY(maps(Json::object()).empty());
        QVERIFY(at(Json::array(), "id").is_null());
    }

    void mergeKeepsKeysTheAnswerLacks() {
        // The id arrives as 9.0 and is still read as the whole number 9.
        OrderDetailState state(Json{{"id", 9.0}, {"total", 100}, {"status", "completed"}}, "Rs");
        QSignalSpy changed(&state, &OrderDetailState::orderChanged);
        QCOMPARE(state.orderId(), 9);
        // "total" is replaced, "returns" is new, and "status", which the answer lacks, stays.
        state.merge(Json{{"total", 80}, {"returns", Json::array({Json{{"id", 1}}})}});
        QCOMPARE(state.order().at("total").get<int>(), 80);
        QCOMPARE(state.order().at("status").get<std::string>(), "completed");
        QCOMPARE(state.order().at("returns").size(), size_t(1));
        // Text and null are no maps: they leave the order as it was and raise no signal, so the
        // spy has counted only the one real merge.
        state.merge(Json("not a map"));
        state.merge(Json());
        QCOMPARE(state.order().at("total").get<int>(), 80);
        QCOMPARE(changed.size(), 1);
    }

    void actionProtocolClearsTheSentenceWhileBusy() {
        OrderDetailState state(Json::object(), "Rs");
        // Leaves a sentence standing, so that beginAction has something to clear. Ending with no
        // sentence must then not bring the old one back.
        state.finishAction(QStringLiteral("Sent."));
        state.beginAction();
        QVERIFY(state.busy());
        QVERIFY(!state.message());
        state.finishAction(std::nullopt);
        QVERIFY(!state.busy());
        QVERIFY(!state.message());
    }
};

QTEST_MAIN(TestOrderFields)
#include "tst_order_fields.moc"
