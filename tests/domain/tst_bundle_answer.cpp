// The bundle read from the service's answer (simdjson's tree, the products straight into the menu)
// against the same bundle read from nlohmann's tree as before: the same menu, the same rest of the
// bundle, the same refusals, and the kept copy's text cut from the answer as it came.

#include "core/bounded_json.h"
#include "core/tavrilo_api.h"
#include "data/db/cache_tables.h"
#include "domain/both_readers.h"
#include "domain/bundle_answer.h"
#include "support/json_of.h"

#include <QFile>
#include <QTest>

using nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
// A text nested `depth` deep in all, the answer's own object counted: {"data": {"deep": [[...]]}}.
QByteArray answerNested(int depth) {
    const int lists = depth - 2;
    return R"({"data": {"version": "v1", "deep": )" + QByteArray(lists, '[') + QByteArray(lists, ']') + "}}";
}

std::optional<ApiFailure> failureOf(const QByteArray &answer) {
    try {
        readBundleAnswer(answer);
    } catch (const ApiFailure &failure) {
        return failure;
    }
    return std::nullopt;
}
} // namespace

class TestBundleAnswer : public QObject {
    Q_OBJECT
private slots:
    // The demo shop's menu holds every kind of product the till sells: variants on two axes,
    // modifier groups required and optional, per half, deals of fixed, choice and axis slots, hours,
    // places, barcodes, pictures, categories, taxes, campaigns, credit customers and areas.
    void readsTheDemoShopAsTheTreeDoes() {
        QFile file(QStringLiteral(TAVRILO_DEMO_DATA));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ordered_json demo = jsonOf(file.readAll());
        const ordered_json &bundle = demo.at("menu");
        QVERIFY(bundle.at("products").size() >= 5);
        both_readers::compareReaders(bundle.dump());
    }

    void readsOddValuesAsTheTreeDoes_data() {
        QTest::addColumn<QByteArray>("bundle");
        QTest::newRow("keys given twice, the last counts where the first stood")
            << QByteArray(R"({"settings": {"order.delivery_charge": 5}, "products": [{"id": 1}],
                "version": "v1", "settings": {"order.delivery_charge": 7, "business.currency_symbol": "PKR"},
                "products": [{"id": 2, "name": "A", "name": "B", "variants": [{"id": 20, "sku": "X", "sku": "Y"}]},
                             {"id": 3, "image_url": "a.png", "image_url": "b.png"}]})");
        QTest::newRow("numbers as text, ids as decimals, texts as numbers and maps")
            << QByteArray(R"({"products": [{"id": "4", "name": 5, "type": {"k": [1, 2.50]},
                "category_id": 2.0, "department_id": " 7 ", "available_days": ["1", 2.9, true],
                "places": {"cities": ["Lahore", 3], "branch_ids": ["3", -1]},
                "variants": [{"id": 40.5, "price": " 12.50 ", "option_value_ids": ["1", null, 2.5]},
                             {"id": -3, "price": null, "is_default": 1}]}]})");
        QTest::newRow("escapes and letters past ASCII")
            << QByteArray(R"({"products": [{"id": 1, "name": "Caf\u00e9 Ba\u0308r\n\t",
                "barcode": "\ud83c\udf55", "variants": [{"id": 10, "sku": "\u00c7ay"}]}],
                "receipt": {"company": {"name": "\u0130stanbul"}}})");
        QTest::newRow("a number past 64 bits: the till's parser reads it")
            << QByteArray(R"({"products": [{"id": 18446744073709551616, "name": "Big",
                "variants": [{"id": 1, "price": 2}]}], "version": 99999999999999999999})");
        QTest::newRow("no products") << QByteArray(R"({"version": "v1"})");
        QTest::newRow("products null") << QByteArray(R"({"products": null})");
        QTest::newRow("pictures deep in the bundle")
            << QByteArray(R"({"extras": [{"image_url": "x.png"}, {"deep": [[{"image_url": "y.png"}]]}],
                "products": [{"id": 1, "image_url": "x.png", "variants": [{"id": 2, "image_url": ""}]}],
                "categories": [{"id": 1, "image_url": "x.png"}], "more": {"image_url": 5}})");
    }
    void readsOddValuesAsTheTreeDoes() {
        QFETCH(QByteArray, bundle);
        both_readers::compareReaders(bundle.toStdString());
    }

    void refusesAsTheClientDid_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        const QString unreadable = TavriloApi::unreadableAnswerMessage;
        const QString tooDeep = TavriloApi::nestedTooDeep().message;
        QTest::newRow("not JSON") << QByteArray(R"({"data": {)") << unreadable;
        QTest::newRow("empty") << QByteArray() << unreadable;
        QTest::newRow("a list") << QByteArray("[]") << unreadable;
        QTest::newRow("without the bundle") << QByteArray(R"({"message": "ok"})") << unreadable;
        QTest::newRow("the bundle a list") << QByteArray(R"({"data": []})") << unreadable;
        QTest::newRow("the last bundle given a text")
            << QByteArray(R"({"data": {}, "data": "x"})") << unreadable;
        QTest::newRow("nested one past the bound") << answerNested(bounded_json::maxDepth + 1) << tooDeep;
        QTest::newRow("nested far past the bound, a number past 64 bits in it")
            << QByteArray(R"({"data": {"id": 18446744073709551616, "x": )" + QByteArray(10'000, '[') +
                          QByteArray(10'000, ']') + "}}")
            << tooDeep;
    }
    void refusesAsTheClientDid() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        const std::optional<ApiFailure> failure = failureOf(answer);
        QVERIFY(failure);
        QCOMPARE(failure->kind, ApiFailureKind::server);
        QCOMPARE(failure->message, message);
    }

    void readsUpToTheBound() {
        const ReadBundle read = readBundleAnswer(answerNested(bounded_json::maxDepth));
        QVERIFY(read.menu);
        QCOMPARE(read.data.at("version").get<std::string>(), std::string("v1"));
    }

    // The kept copy is the answer's own "data" text, spaces and escapes as sent; a bundle whose
    // filing fields the store would refuse is written out coerced, as before.
    void keptTextIsTheAnswersOwn() {
        const QByteArray data = R"({ "version" : "v1",
            "products": [ {"id": 1, "name": "Caf\u00e9", "price": 1.50} ] })";
        const QByteArray answer = R"({"data": {"version": "v0"}, "message": "ok", "data": )" + data + "}";
        const ReadBundle read = readBundleAnswer(answer);
        QCOMPARE(keptText(answer, read.data), data);

        const QByteArray odd = R"({"data": {"version": 7, "generated_at": 1, "products": [{"id": 1}]}})";
        const ReadBundle oddRead = readBundleAnswer(odd);
        QCOMPARE(keptText(odd, oddRead.data), QByteArray(R"({"version":"7","products":[{"id":1}]})"));
    }

    // The copy packed beside the read, from the answer alone, is what `keptText` gives once the read
    // has kept the bundle as it came.
    void packedBesideTheReadIsTheKeptText_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("spaces and escapes as sent, the last of two bundles")
            << QByteArray(R"({"data": {"version": "v0"}, "message": "ok", "data": { "version" : "v1",
                "products": [ {"id": 1, "name": "Caf\u00e9", "price": 1.50} ] }})");
        QTest::newRow("a \"data\" inside the bundle")
            << QByteArray(R"({"message": "ok", "data": {"version": "v1", "extras": {"data": {"x": 1}},
                "products": [{"id": 1, "data": {}}]}, "meta": {"data": {}}})");
        QTest::newRow("its key escaped") << QByteArray(R"({"d\u0061ta": {"version": "v2", "products": []}})");
        QTest::newRow("a number past 64 bits in it")
            << QByteArray(R"({"data": {"version": "v3", "products": [{"id": 18446744073709551616}]}})");
    }
    void packedBesideTheReadIsTheKeptText() {
        QFETCH(QByteArray, answer);
        const ReadBundle read = readBundleAnswer(answer);
        QVERIFY(keepable(read.data) == read.data);
        const std::optional<SqlBlob> packed = packedAnswerData(answer);
        QVERIFY(packed);
        QCOMPARE(unpackBundleText(*packed), keptText(answer, read.data));
    }

    void nothingIsPackedWithoutABundleToCut_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("not JSON") << QByteArray(R"({"data": {)");
        QTest::newRow("without the bundle") << QByteArray(R"({"message": "ok"})");
        QTest::newRow("the bundle a list") << QByteArray(R"({"data": []})");
        QTest::newRow("the last bundle given a text") << QByteArray(R"({"data": {}, "data": "x"})");
    }
    void nothingIsPackedWithoutABundleToCut() {
        QFETCH(QByteArray, answer);
        QVERIFY(!packedAnswerData(answer));
    }

    // The parsers' buffers are kept from one answer to the next: an answer is read alone, whatever a
    // longer one before it left behind. Cut short of the longer one's last brace, it is refused.
    void eachAnswerIsReadAlone() {
        const QByteArray longer =
            R"({"data": {"version": "long", "products": [{"id": 1}, {"id": 2}, {"id": 3}]}})";
        const QByteArray shorter = R"({"data": {"version": "s"}})";
        QCOMPARE(readBundleAnswer(longer).productCount, std::optional<std::size_t>(3));
        QVERIFY(packedAnswerData(longer));

        const std::optional<ApiFailure> failure = failureOf(longer.chopped(1));
        QVERIFY(failure);
        QCOMPARE(failure->message, TavriloApi::unreadableAnswerMessage);

        QVERIFY(packedAnswerData(longer));
        const ReadBundle read = readBundleAnswer(shorter);
        QVERIFY(read.data == jsonOf(R"({"version": "s"})"));
        QCOMPARE(read.productCount, std::nullopt);
        const std::optional<SqlBlob> packed = packedAnswerData(shorter);
        QVERIFY(packed);
        QCOMPARE(unpackBundleText(*packed), QByteArray(R"({"version": "s"})"));
        QCOMPARE(keptText(shorter, read.data), QByteArray(R"({"version": "s"})"));
    }
};

QTEST_GUILESS_MAIN(TestBundleAnswer)
#include "tst_bundle_answer.moc"
