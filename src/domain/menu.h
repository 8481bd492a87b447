#pragma once

// The menu the till sells from, read once from a menu bundle and shared, unchanged, by everything
// that reads it; a new bundle gives a new menu. Settings missing from the bundle take the shop's
// defaults; a part of the bundle of the wrong structure refuses the whole menu
// (`CatalogueFormatError`), so the till never sells from a half-read one.

#include "data/models/catalogue_json.h"
#include "data/models/category.h"
#include "data/models/product.h"
#include "data/models/tax.h"
#include "domain/campaign.h"
#include "domain/code_index.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// A customer allowed to buy on account.
struct CreditCustomer {
    std::int64_t id = 0;
    QString name{};
    std::optional<QString> phone{};
    std::optional<QString> address{};

    bool operator==(const CreditCustomer &) const = default;

    static CreditCustomer fromJson(const catalogue::Json &json);
};

// What a barcode or code found: the product, and the variant unless a product's own barcode
// matched. Both point into the menu, which must outlive the match.
struct MenuMatch {
    const Product *product = nullptr;
    const Variant *variant = nullptr;
};

class Menu;

// What an order line, a deal option or a free gift names by variant id, found on the menu.
struct MenuLookup {
    // The first variant with that id, products and their variants taken in menu order, with its
    // product; none when the menu has no such variant.
    static std::optional<MenuMatch> byVariantId(const Menu &menu, std::int64_t variantId);
};

class Menu {
public:
    std::optional<std::int64_t> branchId{};
    std::optional<QString> city{};
    std::vector<Category> categories{};
    std::vector<Product> products{};
    std::vector<Tax> taxes{};
    std::vector<Campaign> campaigns{};
    std::vector<CreditCustomer> creditCustomers{};
    double maxDiscountPercent = 100;
    bool roundCashTotal = false;
    bool freeItemTaxCharged = false;
    double deliveryCharge = 0;
    // An area without a charge of its own (none) takes `deliveryCharge`.
    std::map<std::int64_t, std::optional<double>> areaCharges{};
    bool deliveryChargeEditable = true;
    QString currencySymbol = QStringLiteral("Rs");
    QString companyName = QStringLiteral("Tavrilo");

    // `data` is the bundle's "data" object. Throws CatalogueFormatError on a part of the wrong
    // structure.
    static Menu fromBundle(const catalogue::Json &data);
    // The same, with the products read by `readProducts` at the point where `fromBundle` reads them
    // from "products" (so a refusal names the same part first); any "products" of `data` is not
    // read. A large shop's products are parsed apart from the rest of its bundle.
    static Menu fromBundle(const catalogue::Json &data,
                           const std::function<std::vector<Product>()> &readProducts);

    // A variant's barcode first (exact text), then a product's own barcode, for a product that has
    // variants to sell.
    std::optional<MenuMatch> byBarcode(const QString &text) const;
    // `byBarcode`, else a variant's SKU in any letter case.
    std::optional<MenuMatch> byCode(const QString &text) const;
    // Every product for none; else the products of that category, in menu order.
    std::vector<const Product *> inCategory(std::optional<std::int64_t> categoryId) const;
    bool showsPrices() const;
    // 0 unless the order is a delivery; then the charge typed at the till, the area's own charge,
    // or the shop's.
    double deliveryChargeFor(std::optional<std::int64_t> areaId, const QString &orderType,
                             std::optional<double> typedCharge) const;

    // What the product browser shows: `inCategory`, narrowed by the search text when that is not
    // blank. Name and SKU match in any letter case; the barcode only as typed in lower case.
    std::vector<const Product *> visibleProducts(std::optional<std::int64_t> categoryId,
                                                 const QString &search) const;
    // How many products each category holds; products without a category are not counted.
    const std::map<std::int64_t, int> &categoryCounts() const { return m_categoryCounts; }
    // The variant axes (option types) of all products, one per id, by ascending sort order; a type
    // met again under its id keeps its first place and takes the later content. Equal sort orders
    // keep the order they were first met in.
    const std::vector<VariantOptionType> &axes() const { return m_axes; }

private:
    friend struct MenuLookup;

    // The products' search keys, folded once per menu (names and SKUs lower-cased, barcodes as
    // they are), laid end to end in one text, each key closed by `keyEnd`: a keystroke scans that
    // text once instead of comparing 300,000 keys one by one on a large shop's menu.
    static constexpr QChar keyEnd = QChar(u'\0');
    bool matches(std::size_t product, const QString &needle) const;
    std::size_t letterCount(QChar letter) const;
    void scanPairs(const QString &needle, std::vector<const Product *> &out) const;
    void index();

    QString m_searchText;
    // Where each product's keys start in `m_searchText`, and after them where the text ends.
    std::vector<qsizetype> m_searchStarts;
    // How often each Latin-1 character occurs in `m_searchText`; any other is taken as rare.
    std::array<std::size_t, 256> m_letterCounts{};
    // Each product's SKUs lower-cased, for `byCode`.
    std::vector<std::vector<QString>> m_lowerSkus;
    // What a scan or a typed code is looked up by: the variants' barcodes, the barcodes of the
    // products that have variants, and the variants' SKUs lower-cased (a missing one as empty).
    CodeIndex m_variantBarcodes;
    CodeIndex m_productBarcodes;
    CodeIndex m_skus;
    std::map<std::int64_t, int> m_categoryCounts;
    // Where the first variant of each id sits: its product's index, then its own.
    std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> m_variantAt;
    std::vector<VariantOptionType> m_axes;
};
