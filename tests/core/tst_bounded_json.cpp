// The one parser of outside JSON: it reads what nlohmann reads, and refuses a text nested deeper
// than the bound before any of it is kept, however deep it goes and whether or not it is closed.

#include "core/bounded_json.h"

#include "support/fake_service.h"

#include <QTest>

using bounded_json::Fault;
using bounded_json::Json;
using bounded_json::maxDepth;

Q_DECLARE_METATYPE(Fault)

namespace {
// `depth` lists inside one another around a 1.
QByteArray nestedLists(int depth) { return QByteArray(depth, '[') + '1' + QByteArray(depth, ']'); }

// `depth` objects inside one another, each under the key "a".
QByteArray nestedObjects(int depth) {
    return QByteArray("{\"a\":").repeated(depth) + "null" + QByteArray(depth, '}');
}
} // namespace

class TestBoundedJson : public QObject {
    Q_OBJECT
private slots:
    void reads_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Fault>("fault");

        QTest::newRow("a number") << QByteArray("12.5") << Fault::none;
        QTest::newRow("an object in the order sent")
            << QByteArray(R"({"b":1,"a":[true,null,"x"]})") << Fault::none;
        QTest::newRow("lists at the bound") << nestedLists(maxDepth) << Fault::none;
        QTest::newRow("objects at the bound") << nestedObjects(maxDepth) << Fault::none;
        QTest::newRow("brackets inside a text do not nest")
            << QByteArray("[\"" + QByteArray(10'000, '[') + "\"]") << Fault::none;
        QTest::newRow("wide but shallow")
            << QByteArray("[" + QByteArray("[1],").repeated(10'000) + "[1]]") << Fault::none;

        QTest::newRow("lists one past the bound") << nestedLists(maxDepth + 1) << Fault::tooDeep;
        QTest::newRow("objects one past the bound") << nestedObjects(maxDepth + 1) << Fault::tooDeep;
        QTest::newRow("lists and objects mixed past the bound")
            << QByteArray("{\"a\":[").repeated(33) + "1" + QByteArray("]}").repeated(33) << Fault::tooDeep;
        QTest::newRow("10,000 deep, about 20 KB") << nestedLists(10'000) << Fault::tooDeep;
        QTest::newRow("10,000 deep under a key")
            << QByteArray("{\"data\":{\"name\":" + nestedLists(10'000) + "}}") << Fault::tooDeep;
        QTest::newRow("10,000 deep, never closed") << QByteArray(10'000, '[') << Fault::tooDeep;

        QTest::newRow("empty") << QByteArray() << Fault::notJson;
        QTest::newRow("cut short") << QByteArray(R"({"a":)") << Fault::notJson;
        QTest::newRow("a page") << QByteArray("<html>Sign in</html>") << Fault::notJson;
        QTest::newRow("something after the value") << QByteArray("{} {}") << Fault::notJson;
        QTest::newRow("not closed, within the bound") << QByteArray(maxDepth, '[') << Fault::notJson;
        QTest::newRow("broken at the bound") << QByteArray(maxDepth, '[') + "x" << Fault::notJson;
    }
    void reads() {
        QFETCH(QByteArray, text);
        QFETCH(Fault, fault);
        const bounded_json::Parsed parsed = bounded_json::read(text);
        QCOMPARE(parsed.fault, fault);
        if (fault == Fault::none) {
            // Within the bound it is nlohmann's own reading, key order included.
            COMPARE_JSON(parsed.value, Json::parse(text.begin(), text.end()));
        } else {
            QVERIFY(parsed.value.is_discarded());
        }
        QCOMPARE(bounded_json::parse(text).is_discarded(), fault != Fault::none);
    }
};

QTEST_GUILESS_MAIN(TestBoundedJson)
#include "tst_bounded_json.moc"
