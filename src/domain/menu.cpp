/*
 * Builds a `Menu` from a bundle and answers the till's lookups on it. `fromBundle` reads the parts
 * and then calls `index`, which derives the search text, the code indexes, the category counts and
 * the axes from `products`. The lookups lean on those derived tables, so `products` must not
 * change afterwards. A product search with no category runs over the joined search text by one of
 * two scans, chosen by how common the needle's letters are; results come in menu order, each
 * product once.
 */
#include "domain/menu.h"

#include "core/json_values.h"
#include "core/money.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using catalogue::Json;
using catalogue::JsonFields;

namespace {
// A static, so the reference `objectAt` returns for an absent part stays valid after the call.
const Json &emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

// A missing or null part counts as empty; any other value that is no object refuses the menu.
const Json &objectAt(const Json &parent, const char *key) {
    const auto found = parent.find(key);
    if (found == parent.end() || found->is_null()) return emptyObject();
    if (!found->is_object())
        throw CatalogueFormatError(std::string("the bundle's \"") + key + "\" is not a JSON object");
    return *found;
}

const Json &valueAt(const Json &object, const char *key) {
    // A missing key reads as null, so callers cover "absent" and "wrong type" with one type test.
    static const Json missing;
    const auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

// A number, or a text that reads as one, within the range of amounts; anything else gives the
// fallback.
double numberSetting(const Json &value, double fallback) {
    double number = fallback;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        // Surrounding blanks are dropped and the C locale applies: " 12.5 " reads as 12.5, while
        // "12,5" fails and takes the fallback.
        number = QString::fromStdString(value.get_ref<const std::string &>()).trimmed().toDouble(&ok);
        if (!ok) return fallback;
    }
    return Money::isAmount(number) ? number : fallback;
}

// Only a missing or null setting takes the fallback; an empty text in the bundle is a value of its
// own.
QString textSetting(const Json &value, const QString &fallback) {
    return value.is_null() ? fallback : catalogue::textForm(value);
}

std::optional<QString> optionalTextForm(const Json &value) {
    if (value.is_null()) return std::nullopt;
    return catalogue::textForm(value);
}
} // namespace

CreditCustomer CreditCustomer::fromJson(const Json &json) {
    const JsonFields f(json, "a credit customer");
    return {.id = f.id("id"),
            .name = f.textOr("name", QString()),
            .phone = optionalTextForm(f["phone"]),
            .address = optionalTextForm(f["address"])};
}

Menu Menu::fromBundle(const Json &data) {
    // The reader runs within this call, so it can hold `data` by reference.
    return fromBundle(data,
                      [&data] { return JsonFields(data, "the menu bundle").records<Product>("products"); });
}

Menu Menu::fromBundle(const Json &data, const std::function<std::vector<Product>()> &readProducts) {
    const JsonFields bundle(data, "the menu bundle");
    // These two are read before the record lists, so a bundle with a bad "settings" part and a bad
    // product is refused for its settings.
    const Json &settings = objectAt(data, "settings");
    const Json &company = objectAt(objectAt(data, "receipt"), "company");

    Menu menu;
    menu.categories = bundle.records<Category>("categories");
    menu.products = readProducts();
    menu.taxes = bundle.records<Tax>("taxes");
    menu.campaigns = bundle.records<Campaign>("campaigns");
    menu.creditCustomers = bundle.records<CreditCustomer>("credit_customers");
    // The dot belongs to the key: the whole string is looked up in `settings`, not a "discounts"
    // object inside it.
    menu.maxDiscountPercent = numberSetting(valueAt(settings, "discounts.max_discount_percent"), 100);
    menu.deliveryCharge = numberSetting(valueAt(settings, "order.delivery_charge"), 0);
    const Json &editable = valueAt(settings, "order.delivery_charge_editable");
    // Stays editable unless the bundle holds a boolean false; a missing value, a null or the text
    // "false" all leave it on. The rounding switch below is the reverse: only a boolean true turns
    // it on.
    menu.deliveryChargeEditable = !(editable.is_boolean() && !editable.get<bool>());
    const Json &rounding = valueAt(settings, "order.round_cash_total");
    menu.roundCashTotal = rounding.is_boolean() && rounding.get<bool>();
    const Json &freeItemTax = valueAt(settings, "discounts.free_item_tax");
    menu.freeItemTaxCharged =
        freeItemTax.is_string() && freeItemTax.get_ref<const std::string &>() == "charged";
    // Areas are read leniently, unlike the parts above: a list that is no array, or an entry
    // without a usable id, is passed over and does not refuse the menu.
    if (const Json &areas = valueAt(data, "areas"); areas.is_array()) {
        for (const Json &area : areas) {
            if (!area.is_object()) continue;
            const std::optional<std::int64_t> id = json_values::wholeId(valueAt(area, "id"));
            if (!id) continue;
            // Only a number that is an amount is the area's own; anything else leaves the shop's charge.
            const Json &charge = valueAt(area, "delivery_charge");
            const bool isCharge = charge.is_number() && Money::isAmount(charge.get<double>());
            // An area listed twice takes its last record, even if that one has no charge and
            // clears an earlier one.
            menu.areaCharges[*id] = isCharge ? std::optional(charge.get<double>()) : std::nullopt;
        }
    }
    // The member's initial value is passed as the fallback, so the default is stated only where
    // the member is declared.
    menu.currencySymbol = textSetting(valueAt(settings, "business.currency_symbol"), menu.currencySymbol);
    menu.companyName = textSetting(valueAt(company, "name"), menu.companyName);
    if (const Json &branch = valueAt(data, "branch"); branch.is_object()) {
        if (const auto id = json_values::wholeId(valueAt(branch, "id"))) menu.branchId = *id;
        if (const Json &city = valueAt(branch, "city"); city.is_string())
            menu.city = catalogue::textForm(city);
    }
    // Must follow the reading of `products` and run once per menu: it appends to its tables and
    // counts without clearing them first.
    menu.index();
    return menu;
}

// Places are stored as positions, not pointers, so they still hold when the menu is moved or
// copied. With | for `keyEnd`, a first product "Tea" with barcode 12 and one SKU T1 adds
// "tea|12|t1|", 10 characters, so its keys start at 0 and the next product's at 10.
void Menu::index() {
    m_lowerSkus.reserve(products.size());
    m_searchStarts.reserve(products.size() + 1);
    std::map<std::int64_t, std::size_t> axisAt;
    for (std::size_t p = 0; p < products.size(); ++p) {
        const Product &product = products[p];
        m_searchStarts.push_back(m_searchText.size());
        m_searchText += product.name.toLower();
        m_searchText += keyEnd;
        m_searchText += product.barcode.value_or(QString());
        m_searchText += keyEnd;
        if (product.barcode && !product.variants.empty())
            m_productBarcodes.add(*product.barcode, {.product = std::uint32_t(p)});
        std::vector<QString> skus;
        skus.reserve(product.variants.size());
        for (std::size_t v = 0; v < product.variants.size(); ++v) {
            const CodeIndex::Place place{.product = std::uint32_t(p), .variant = std::uint32_t(v)};
            // A variant without a SKU still gets an entry, which keeps `skus` in step with
            // `variants`; `byCode` uses the same position in both.
            skus.push_back(product.variants[v].sku.value_or(QString()).toLower());
            m_searchText += skus.back();
            m_searchText += keyEnd;
            m_skus.add(skus.back(), place);
            if (product.variants[v].barcode) m_variantBarcodes.add(*product.variants[v].barcode, place);
            // `try_emplace` leaves an existing entry alone, so the first variant of a repeated id
            // wins.
            m_variantAt.try_emplace(product.variants[v].id, p, v);
        }
        m_lowerSkus.push_back(std::move(skus));
        if (product.categoryId) ++m_categoryCounts[*product.categoryId];
        for (const VariantOptionType &type : product.optionTypes) {
            // The size before the push is the position a new axis is about to take, so `axisAt`
            // leads a repeated id back to its entry.
            const auto [at, fresh] = axisAt.try_emplace(type.id, m_axes.size());
            if (fresh)
                m_axes.push_back(type);
            else
                m_axes[at->second] = type;
        }
    }
    // The closing entry gives the last product an end too: the searches read `m_searchStarts[p +
    // 1]` for any product.
    m_searchStarts.push_back(m_searchText.size());
    m_searchText.squeeze();
    m_variantBarcodes.seal();
    m_productBarcodes.seal();
    m_skus.seal();
    // `as_const` keeps the loop from detaching the string. The counts steer `visibleProducts` to
    // the rarest letter of a needle.
    for (const QChar c : std::as_const(m_searchText))
        if (c.unicode() < m_letterCounts.size()) ++m_letterCounts[c.unicode()];
    // Must come after the loop, since `axisAt` holds positions from before the sort; it has to be
    // stable for equal sort orders to stay as met.
    std::stable_sort(
        m_axes.begin(), m_axes.end(),
        [](const VariantOptionType &a, const VariantOptionType &b) { return a.sortOrder < b.sortOrder; });
}

std::optional<MenuMatch> MenuLookup::byVariantId(const Menu &menu, std::int64_t variantId) {
    const auto found = menu.m_variantAt.find(variantId);
    if (found == menu.m_variantAt.end()) return std::nullopt;
    const Product &product = menu.products[found->second.first];
    return MenuMatch{&product, &product.variants[found->second.second]};
}

std::optional<MenuMatch> Menu::byBarcode(const QString &text) const {
    // Checks the text at a place against the one asked for. A variant without a barcode equals no
    // text, not even an empty one.
    const auto variantHolds = [&](CodeIndex::Place at) {
        return products[at.product].variants[at.variant].barcode == text;
    };
    if (const auto at = m_variantBarcodes.find(text, variantHolds))
        return MenuMatch{&products[at->product], &products[at->product].variants[at->variant]};
    const auto productHolds = [&](CodeIndex::Place at) { return products[at.product].barcode == text; };
    if (const auto at = m_productBarcodes.find(text, productHolds))
        return MenuMatch{&products[at->product], nullptr};
    return std::nullopt;
}

std::optional<MenuMatch> Menu::byCode(const QString &text) const {
    // An exact barcode wins over a SKU, so a text that is one product's barcode and another's SKU
    // finds the barcode's.
    if (auto found = byBarcode(text)) return found;
    const QString wanted = text.toLower();
    const auto holds = [&](CodeIndex::Place at) { return m_lowerSkus[at.product][at.variant] == wanted; };
    if (const auto at = m_skus.find(wanted, holds))
        return MenuMatch{&products[at->product], &products[at->product].variants[at->variant]};
    return std::nullopt;
}

std::vector<const Product *> Menu::inCategory(std::optional<std::int64_t> categoryId) const {
    std::vector<const Product *> out;
    // Only the whole menu's size is known beforehand; a category's list grows as it is filled.
    out.reserve(categoryId ? 0 : products.size());
    // A product without a category equals no given id, so it shows only when no category is asked
    // for.
    for (const Product &product : products)
        if (!categoryId || product.categoryId == categoryId) out.push_back(&product);
    return out;
}

bool Menu::showsPrices() const {
    return std::any_of(products.begin(), products.end(), [](const Product &p) { return p.showsPrice(); });
}

double Menu::deliveryChargeFor(std::optional<std::int64_t> areaId, const QString &orderType,
                               std::optional<double> typedCharge) const {
    if (orderType != u"delivery") return 0;
    // Tested for presence, not for its value: a typed 0 makes the delivery free.
    // `deliveryChargeEditable` is not consulted here.
    if (typedCharge) return *typedCharge;
    if (areaId)
        if (const auto found = areaCharges.find(*areaId); found != areaCharges.end() && found->second)
            return *found->second;
    return deliveryCharge;
}

std::size_t Menu::letterCount(QChar letter) const {
    return letter.unicode() < m_letterCounts.size() ? m_letterCounts[letter.unicode()] : 0;
}

// Expects a needle already trimmed and lower-cased, and applies the same rules as the joined text:
// names and SKUs folded, barcodes as they are.
bool Menu::matches(std::size_t product, const QString &needle) const {
    const Product &p = products[product];
    if (p.name.toLower().contains(needle) || p.barcode.value_or(QString()).contains(needle)) return true;
    return std::any_of(m_lowerSkus[product].begin(), m_lowerSkus[product].end(),
                       [&](const QString &sku) { return sku.contains(needle); });
}

// For a needle whose every letter is common (digits, which every barcode and SKU is made of), a
// jump to each hit of one letter costs more than reading the text once: one pass compares the
// needle's first two letters at each place, then the rest where they hold.
void Menu::scanPairs(const QString &needle, std::vector<const Product *> &out) const {
    // The needle must have at least two letters, as `wanted[1]` is read below, and no `keyEnd`, so
    // that a hit lies within one key.
    const char16_t *text = reinterpret_cast<const char16_t *>(m_searchText.utf16());
    const qsizetype size = m_searchText.size();
    const char16_t *wanted = reinterpret_cast<const char16_t *>(needle.utf16());
    const qsizetype length = needle.size();
    const char16_t first = wanted[0];
    const char16_t second = wanted[1];
    std::size_t p = 0;
    for (qsizetype at = 0; at + length <= size; ++at) {
#if defined(__SSE2__)
        // Eight places at a time while none of them starts the needle.
        if (at + 9 <= size) {
            const __m128i firsts = _mm_set1_epi16(short(first));
            const __m128i seconds = _mm_set1_epi16(short(second));
            int found = 0;
            // The second load starts one place later and reaches `text[at + 8]`, so nine
            // characters must remain. A shorter tail is left to the single comparison below.
            while (at + 9 <= size) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + 1));
                found = _mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi16(here, firsts), _mm_cmpeq_epi16(next, seconds)));
                if (found) break;
                at += 8;
            }
            // The mask has two bits for each 16-bit place: a first match at the third place sets
            // bits 4 and 5, and 4 / 2 moves `at` on by 2.
            if (found) at += qsizetype(std::countr_zero(unsigned(found)) / 2);
            // The steps of eight can pass the last place where the needle fits: with 20 characters
            // and a needle of 5, `at` goes 0, 8, 16, and 16 + 5 is beyond the end.
            if (at + length > size) break;
        }
#endif
        if (text[at] != first || text[at + 1] != second) continue;
        if (!std::equal(wanted + 2, wanted + length, text + at + 2)) continue;
        // `at` only grows, so `p` never has to go back. With starts 0, 10, 25, a hit at 12 moves
        // `p` to 1; the scan then resumes at 25, the loop's own increment making up for the 1
        // subtracted below.
        while (m_searchStarts[p + 1] <= at)
            ++p;
        out.push_back(&products[p]);
        // The next product's keys: one hit is enough for this one.
        at = m_searchStarts[++p] - 1;
    }
}

std::vector<const Product *> Menu::visibleProducts(std::optional<std::int64_t> categoryId,
                                                   const QString &search) const {
    // Folded the way `index` folds names and SKUs; without this a capital in the search would
    // match none of them.
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty()) return inCategory(categoryId);
    std::vector<const Product *> out;
    const auto shown = [&](std::size_t p) { return !categoryId || products[p].categoryId == categoryId; };
    if (needle.contains(keyEnd)) {
        // Such a needle would run from one key into the next in the joined text: key by key.
        for (std::size_t p = 0; p < products.size(); ++p)
            if (shown(p) && matches(p, needle)) out.push_back(&products[p]);
        return out;
    }
    const QStringView text(m_searchText);
    if (categoryId) {
        // A category holds a share of the menu: only its products' keys are looked at.
        for (std::size_t p = 0; p < products.size(); ++p)
            if (shown(p) &&
                text.sliced(m_searchStarts[p], m_searchStarts[p + 1] - m_searchStarts[p]).contains(needle))
                out.push_back(&products[p]);
        return out;
    }
    // The scan looks for the needle's letter least met in the keys (a letter every SKU has would
    // stop it at each), then compares the needle around it. Each hit names the product whose keys
    // hold it; the scan goes on from the next product's keys.
    qsizetype anchor = 0;
    // A strict comparison keeps the earliest of equally rare letters. A letter outside Latin-1
    // counts as 0, so it is preferred.
    for (qsizetype i = 1; i < needle.size(); ++i)
        if (letterCount(needle[i]) < letterCount(needle[anchor])) anchor = i;
    const QChar letter = needle[anchor];
    // True when the rarest letter makes up more than one character in 32: in a text of 3,200
    // characters, 101 occurrences go to `scanPairs` and 100 do not. A single letter stays here
    // because `scanPairs` needs two.
    if (needle.size() > 1 && letterCount(letter) * 32 > std::size_t(text.size())) {
        scanPairs(needle, out);
        return out;
    }
    std::size_t p = 0;
    qsizetype from = 0;
    // `from` is the earliest start still allowed for the needle, so the letter is sought `anchor`
    // places after it, and `start` cannot fall before `from`.
    for (qsizetype at = text.indexOf(letter, anchor); at >= 0; at = text.indexOf(letter, from + anchor)) {
        const qsizetype start = at - anchor;
        // Later hits start further on and cannot fit either; stopping here also keeps `sliced`
        // within the text.
        if (start + needle.size() > text.size()) break;
        if (text.sliced(start, needle.size()) != needle) {
            // The next search begins just after this letter: with `anchor` 1 and a hit at 13,
            // `start` is 12 and the search resumes at 14, so no occurrence is skipped.
            from = start + 1;
            continue;
        }
        while (m_searchStarts[p + 1] <= start)
            ++p;
        out.push_back(&products[p]);
        // After the last product this is the end of the text, where `indexOf` finds nothing and
        // the loop ends before `p + 1` is read again.
        from = m_searchStarts[++p];
    }
    return out;
}
