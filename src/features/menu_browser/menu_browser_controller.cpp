/*
 * Feeds the till's menu view from shared registry state and carries out its actions. Changes in
 * the registry arrive through followProducts and followCounts, which copy what the view needs into
 * members and emit stateChanged. The view's edits go the other way: they are written to the
 * registry and come back as its change signals. A refresh is a coroutine that waits for the bundle
 * through BundleSettling, may show a notice, and then clears the busy flag. Methods that need the
 * registry ask registry() for it and do nothing, or return a default, once it is gone.
 */
#include "features/menu_browser/menu_browser_controller.h"

#include "core/api_failure.h"
#include "core/failure_sentence.h"
#include "core/json_values.h"
#include "domain/menu_bundle.h"
#include "domain/pricing/availability_clock.h"
#include "features/menu_browser/add_to_cart.h"
#include "features/menu_browser/menu_browser.h"
#include "features/menu_browser/scan_actions.h"
#include "features/menu_browser/till_intents.h"
#include "screen_kit/notices/notice_messenger.h"

#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

namespace {
Q_LOGGING_CATEGORY(lcMenuBrowser, "tavrilo.menubrowser")
} // namespace

// The check at the end covers a holder that is not loading at construction. Nobody can be
// connected to done() by then, so a caller has to test settled() before awaiting the signal, or it
// would wait for one that has already passed.
BundleSettling::BundleSettling(BundleHolder &holder) : m_holder(&holder) {
    connect(&holder, &BundleHolder::changed, this, &BundleSettling::check);
    connect(&holder, &QObject::destroyed, this, &BundleSettling::check);
    check();
}

void BundleSettling::check() {
    // m_settled makes done() a one-time signal. Qt clears m_holder before it emits destroyed, so a
    // holder that goes while loading ends the wait instead of leaving it hanging.
    if (m_settled || (m_holder && m_holder->status() == LoadStatus::loading)) return;
    m_settled = true;
    emit done();
}

QCoro::Task<> refreshTheMenu(Registry &registry) {
    // Taken first: the notice still shows when the browser has been rebuilt meanwhile.
    QPointer<NoticeMessenger> messenger(&registry.read(noticeMessengerProvider));
    BundleHolder &holder = registry.read(bundleProvider);
    QPointer<BundleHolder> held(&holder);
    refreshMenu(registry);
    {
        BundleSettling settling(holder);
        if (!settling.settled()) co_await qCoro(&settling, &BundleSettling::done);
    }
    // Neither object is owned across the wait. With the holder gone there is no outcome to read,
    // and with the messenger gone nowhere to show it.
    if (!held || !messenger) co_return;
    if (held->status() == LoadStatus::value) {
        const auto bundle = held->value();
        if (bundle && bundle->fromCache)
            messenger->showNotice(menu_refresh_text::offline, NoticeTone::warning);
        else
            messenger->showNotice(menu_refresh_text::updated, NoticeTone::success);
        co_return;
    }
    // Rethrowing sorts the stored failure by its type. With no failure stored nothing is thrown
    // and no notice appears.
    try {
        if (held->failure()) std::rethrow_exception(held->failure());
    } catch (const ApiFailure &failure) {
        // Out of reach the till still sells on the menu it has: a warning, not a failure.
        const NoticeTone tone =
            failure.kind == ApiFailureKind::offline ? NoticeTone::warning : NoticeTone::danger;
        messenger->showNotice(
            failureSentence(failure, unexpectedFailureSentence,
                            {.doing = "refreshing the menu", .offline = menu_refresh_text::offline}),
            tone);
    } catch (const std::exception &error) {
        // Not the refresh's to tell: the till screen shows the menu's own error.
        qCWarning(lcMenuBrowser) << "the menu refresh failed:" << error.what();
    }
}

MenuBrowserController::MenuBrowserController(QObject *parent)
    : QObject(parent), m_registry(Registry::currentOrNull()) {
    // Without a registry nothing is connected and the getters keep their defaults. m_registry is
    // set only here, so one that appears later is not picked up.
    Registry *r = registry();
    if (!r) return;
    VisibleProducts &visible = r->read(visibleProductsProvider);
    connect(&visible, &VisibleProducts::changed, this, &MenuBrowserController::followProducts);
    connect(&r->read(categoryCountsProvider), &CategoryCounts::changed, this,
            &MenuBrowserController::followCounts);
    r->listen(searchProvider, this, [this](const QString &) { emit searchChanged(); });
    r->listen(selectedCategoryProvider, this, [this](const auto &) { emit stateChanged(); });
    connect(&r->read(tillIntentsProvider), &TillIntents::intent, this, [this](TillIntent intent) {
        if (intent == TillIntent::focusSearch) emit focusSearchRequested();
    });
    m_products.followClosedReasons(r->read(closedReasonProvider));
    // The signals report later changes, so the present state has to be pulled in once by hand.
    followProducts();
    followCounts();
}

// A registry can be torn down while the object still exists, which the QPointer alone would not
// show.
Registry *MenuBrowserController::registry() const {
    return m_registry && !m_registry->isTornDown() ? m_registry.data() : nullptr;
}

void MenuBrowserController::followProducts() {
    Registry *r = registry();
    if (!r) return;
    const VisibleProducts &visible = r->read(visibleProductsProvider);
    const std::optional<std::int64_t> category = r->read(selectedCategoryProvider);
    const QString search = r->read(searchProvider);
    // A newer menu under the same category and search changes the tiles in place: the grid keeps
    // its place and redraws only what changed.
    const bool newMenuOnly = m_menu && visible.menu() && visible.menu() != m_menu &&
                             category == m_shownCategory && search == m_shownSearch;
    // newMenuOnly compares against the previous call, so it has to be worked out before these
    // fields and m_menu are overwritten. For the first menu m_menu is still null, and the products
    // are set afresh.
    m_shownCategory = category;
    m_shownSearch = search;
    // Menus are compared by pointer, so a changed search or category leaves the category list as
    // it was built.
    if (visible.menu() != m_menu) {
        m_menu = visible.menu();
        m_categories.clear();
        if (m_menu)
            for (const Category &category : m_menu->categories)
                m_categories.append(
                    QVariantMap{{QStringLiteral("id"), json_values::idText(category.id)},
                                {QStringLiteral("name"), category.name},
                                {QStringLiteral("imageUrl"), category.imageUrl.value_or(QString())}});
    }
    if (newMenuOnly)
        m_products.takeNewMenu(visible.menu(), visible.products());
    else
        m_products.setProducts(visible.menu(), visible.products());
    emit stateChanged();
}

void MenuBrowserController::followCounts() {
    Registry *r = registry();
    if (!r) return;
    m_counts.clear();
    for (const auto &[id, count] : r->read(categoryCountsProvider).counts())
        m_counts.insert(QString::number(id), count);
    const std::shared_ptr<const Menu> menu = r->read(menuProvider).value();
    if (menu) m_counts.insert(QString(), int(menu->products.size()));
    emit stateChanged();
}

QString MenuBrowserController::search() const {
    Registry *r = registry();
    return r ? r->read(searchProvider) : QString();
}

QVariant MenuBrowserController::selectedCategory() const {
    Registry *r = registry();
    const std::optional<std::int64_t> chosen = r ? r->read(selectedCategoryProvider) : std::nullopt;
    // A variant holding nullptr reaches QML as null, while an invalid one would arrive as
    // undefined.
    return chosen ? QVariant(json_values::idText(*chosen)) : QVariant::fromValue(nullptr);
}

int MenuBrowserController::total() const { return m_menu ? int(m_menu->products.size()) : 0; }

// Stays false until a menu is there, so a menu still loading does not read as a search without
// results.
bool MenuBrowserController::nothingFound() const { return m_menu && m_products.rowCount() == 0; }

QString MenuBrowserController::symbol() const {
    return m_menu ? m_menu->currencySymbol : QStringLiteral("Rs");
}

void MenuBrowserController::setSearch(const QString &text) {
    if (Registry *r = registry()) r->set(searchProvider, text);
}

void MenuBrowserController::clearSearch() { setSearch(QString()); }

void MenuBrowserController::selectCategory(const QVariant &categoryId) {
    Registry *r = registry();
    if (!r) return;
    if (!categoryId.isValid() || categoryId.isNull()) {
        r->set(selectedCategoryProvider, std::optional<std::int64_t>());
        return;
    }
    // Only text is taken as an id: the number 12 from QML changes nothing, where the text "12" is
    // parsed.
    const std::optional<std::int64_t> id = categoryId.typeId() == QMetaType::QString
                                               ? json_values::wholeId(categoryId.toString())
                                               : std::nullopt;
    if (id) r->set(selectedCategoryProvider, id);
}

void MenuBrowserController::submitSearch(const QString &text) {
    // A QCoro coroutine runs on after its Task object is destroyed, so leaving this scope does not
    // cancel the work.
    if (Registry *r = registry()) auto submitting = onSearchSubmitted(m_context, *r, text);
}

void MenuBrowserController::tap(const ProductRef &product) {
    Registry *r = registry();
    if (!r || !product.product) return;
    auto adding = addToCart(m_context, *r, product.product);
}

void MenuBrowserController::refresh() {
    Registry *r = registry();
    // QCoro tasks start at once, so refreshing() has set m_refreshing before this call returns,
    // and a second tap meanwhile stops here.
    if (!r || m_refreshing) return;
    auto refreshingNow = refreshing(*r);
}

QCoro::Task<> MenuBrowserController::refreshing(Registry &registry) {
    // The controller can be destroyed during the wait; the members may be touched afterwards only
    // if self is still set.
    QPointer self(this);
    m_refreshing = true;
    emit stateChanged();
    co_await refreshTheMenu(registry);
    if (!self) co_return;
    m_refreshing = false;
    emit stateChanged();
}
