/*
 * Turns a scanned code or submitted search text into one product and adds it to the cart, or shows
 * a two-second notice saying why not. Both entry points read the current menu and end quietly on
 * blank input or no menu. A match goes through the same helper, which clears the search, waits for
 * the add and then confirms it.
 */
#include "features/menu_browser/scan_actions.h"

#include "domain/menu_bundle.h"
#include "features/menu_browser/add_to_cart.h"
#include "features/menu_browser/menu_browser.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QPointer>
#include <QQuickItem>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {
void sayAboutScan(Registry &registry, const QString &message, NoticeTone tone) {
    registry.read(noticeMessengerProvider).showNotice(message, tone, 2s);
}

// Shows the whole menu again, then adds the product and says so once a line was added.
QCoro::Task<> takeScanned(QQuickItem *context, Registry &registry, std::shared_ptr<const Menu> menu,
                          MenuMatch match) {
    registry.set(searchProvider, QString());
    // The add may wait on the options sheet, and the item or registry can go meanwhile, so both
    // are tracked weakly and checked again before the notice.
    QPointer<QQuickItem> shown(context);
    QPointer<Registry> alive(&registry);
    // Shares ownership of the whole menu while pointing at one product, so the product stays valid
    // across the wait even if a newer menu replaces this one.
    const std::shared_ptr<const Product> product(menu, match.product);
    const std::optional<Variant> variant =
        match.variant ? std::optional<Variant>(*match.variant) : std::nullopt;
    auto adding = addToCart(context, registry, product, variant);
    const bool added = co_await adding;
    if (!added || !shown || !alive || alive->isTornDown()) co_return;
    // The variant is named only where there is a choice: a product with one variant is announced
    // by its own name alone.
    const QString name = !match.variant || product->variants.size() < 2
                             ? product->name
                             : product->name + QStringLiteral(" — ") + match.variant->name;
    sayAboutScan(*alive, name + QStringLiteral(" added."), NoticeTone::success);
}
} // namespace

QCoro::Task<> onScan(QQuickItem *context, Registry &registry, QString code, ScanSource source) {
    const QString normal = normaliseScan(code);
    if (normal.isEmpty()) co_return;
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    if (!menu) co_return;
    if (const std::optional<MenuMatch> found = menu->byBarcode(normal)) {
        co_await takeScanned(context, registry, menu, *found);
        co_return;
    }
    // Unmatched wedge input that does not look like a barcode ends without a notice; other sources
    // always get the warning.
    if (source == ScanSource::wedge && !looksLikeBarcode(normal)) co_return;
    sayAboutScan(registry, scan_text::notOnMenu(normal), NoticeTone::warning);
}

QCoro::Task<> onSearchSubmitted(QQuickItem *context, Registry &registry, QString text) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) co_return;
    const std::shared_ptr<const Menu> menu = registry.read(menuProvider).value();
    if (!menu) co_return;
    // An exact code wins over the text search, so it adds its product even when the same text
    // would show several.
    if (const std::optional<MenuMatch> found = menu->byCode(typed)) {
        co_await takeScanned(context, registry, menu, *found);
        co_return;
    }
    const std::vector<const Product *> shown =
        menu->visibleProducts(registry.read(selectedCategoryProvider), typed);
    if (shown.size() == 1) {
        // No variant is known from a text search, so null leaves that choice to the add.
        co_await takeScanned(context, registry, menu, MenuMatch{shown.front(), nullptr});
        co_return;
    }
    sayAboutScan(registry,
                 shown.empty() ? scan_text::matchesNothing(typed) : scan_text::matchesSeveral(typed),
                 NoticeTone::warning);
}
