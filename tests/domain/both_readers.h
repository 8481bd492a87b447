#pragma once

// A bundle read by the till's two readers of it: `Menu::fromBundle` over nlohmann's tree, as the
// kept copy is read, and `readBundleAnswer` over the service's answer, as a fetched bundle is.
// They must give the same menu, the same refusal, and the same rest of the bundle.

#include "core/bounded_json.h"
#include "domain/bundle_answer.h"
#include "domain/menu.h"
#include "support/json_of.h"

#include <QByteArray>
#include <QTest>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace both_readers {

// Every part of two menus alike, the indexes built from them included.
inline void compareMenus(const Menu &read, const Menu &expected) {
    QCOMPARE(read.branchId, expected.branchId);
    QCOMPARE(read.city, expected.city);
    QVERIFY(read.categories == expected.categories);
    QCOMPARE(read.products.size(), expected.products.size());
    for (std::size_t p = 0; p < read.products.size(); ++p)
        QVERIFY2(read.products[p] == expected.products[p], qPrintable(expected.products[p].name));
    QVERIFY(read.taxes == expected.taxes);
    QVERIFY(read.campaigns == expected.campaigns);
    QVERIFY(read.creditCustomers == expected.creditCustomers);
    QCOMPARE(read.maxDiscountPercent, expected.maxDiscountPercent);
    QCOMPARE(read.roundCashTotal, expected.roundCashTotal);
    QCOMPARE(read.freeItemTaxCharged, expected.freeItemTaxCharged);
    QCOMPARE(read.deliveryCharge, expected.deliveryCharge);
    QVERIFY(read.areaCharges == expected.areaCharges);
    QCOMPARE(read.deliveryChargeEditable, expected.deliveryChargeEditable);
    QCOMPARE(read.currencySymbol, expected.currencySymbol);
    QCOMPARE(read.companyName, expected.companyName);
    QVERIFY(read.categoryCounts() == expected.categoryCounts());
    QVERIFY(read.axes() == expected.axes());
}

// The service's answer around a bundle's text.
inline QByteArray answerOf(std::string_view bundle) {
    return QByteArray(R"({"data": )") + QByteArray(bundle.data(), qsizetype(bundle.size())) + "}";
}

// The refusal's text, or empty when `read` reads.
template <class Read> std::string refusalIn(Read read) {
    try {
        read();
    } catch (const std::exception &error) {
        return error.what();
    }
    return {};
}

// Both readers of a bundle's text, which is an object, checked to give the same menu and rest.
inline void compareReaders(std::string_view bundle) {
    const nlohmann::ordered_json tree = jsonOf(bundle);
    const Menu expected = Menu::fromBundle(tree);
    const ReadBundle read = readBundleAnswer(answerOf(bundle));
    QVERIFY(read.menu);
    compareMenus(*read.menu, expected);
    nlohmann::ordered_json rest = tree;
    rest.erase("products");
    QCOMPARE(QString::fromStdString(read.data.dump()), QString::fromStdString(rest.dump()));
    QCOMPARE(read.imageUrls, menuImageUrls(tree));
    const auto products = tree.find("products");
    QCOMPARE(read.productCount, products != tree.end() && products->is_array()
                                    ? std::optional<std::size_t>(products->size())
                                    : std::nullopt);
}

// The menu of a bundle's text, once both readers are checked to give it.
inline Menu menuOf(std::string_view bundle) {
    compareReaders(bundle);
    return Menu::fromBundle(jsonOf(bundle));
}

// The refusal of a bundle's text, which is an object, checked to be the same from both readers.
inline std::string refusalOf(std::string_view bundle) {
    const std::string expected = refusalIn([&] { Menu::fromBundle(jsonOf(bundle)); });
    const std::string read = refusalIn([&] {
        const ReadBundle bundleRead = readBundleAnswer(answerOf(bundle));
        if (bundleRead.menuFailure) std::rethrow_exception(bundleRead.menuFailure);
    });
    if (read != expected)
        QTest::qFail(("the refusals differ: " + read + " / " + expected).c_str(), __FILE__, __LINE__);
    return expected;
}

} // namespace both_readers
