#pragma once

// The menu browser of the till: the search field, the category strip and the products of the
// chosen category that match the search. The search text and the chosen category are the menu's
// app-wide state (the scanner and the shortcut keys see the same); the browser reads and sets
// them. A tap on a product adds it to the cart; submitting the search adds the product its text
// names; "Refresh" fetches the menu again and tells the cashier how that went.

#include "core/registry.h"
#include "features/menu_browser/product_browser_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class BundleHolder;
class Menu;

// Until the bundle holder has settled (a value or a failure), or has gone, as one signal.
class BundleSettling : public QObject {
    Q_OBJECT
public:
    explicit BundleSettling(BundleHolder &holder);
    bool settled() const { return m_settled; }

signals:
    void done();

private:
    void check();

    QPointer<BundleHolder> m_holder;
    bool m_settled = false;
};

namespace menu_refresh_text {
inline const QString updated = QStringLiteral("Menu updated.");
inline const QString offline = QStringLiteral("No connection. The till is still selling on the menu it has.");
} // namespace menu_refresh_text

// Fetches the menu bundle again and tells the cashier the outcome through `messenger`, which is
// taken before anything is awaited. A bundle that came from the till's own copy because the service
// could not be reached is no update: it says so in the warning tone.
QCoro::Task<> refreshTheMenu(Registry &registry);

class MenuBrowserController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ProductBrowserModel *products READ products CONSTANT)
    Q_PROPERTY(QString search READ search NOTIFY searchChanged)
    Q_PROPERTY(QVariant selectedCategory READ selectedCategory NOTIFY stateChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap counts READ counts NOTIFY stateChanged)
    Q_PROPERTY(int total READ total NOTIFY stateChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
public:
    explicit MenuBrowserController(QObject *parent = nullptr);

    ProductBrowserModel *products() { return &m_products; }
    QString search() const;
    // null for every category.
    QVariant selectedCategory() const;
    // [{id, name, imageUrl}] in menu order.
    QVariantList categories() const { return m_categories; }
    // Category id (as text) to its count; "" to the number of products of the menu.
    QVariantMap counts() const { return m_counts; }
    int total() const;
    bool nothingFound() const;
    bool loaded() const { return m_menu != nullptr; }
    QString symbol() const;
    bool refreshing() const { return m_refreshing; }

    // `context` is an item of the till's window, over which the options sheet opens.
    Q_INVOKABLE void setContext(QQuickItem *context) { m_context = context; }
    Q_INVOKABLE void setSearch(const QString &text);
    Q_INVOKABLE void clearSearch();
    // A category's "id" text, or null for "All"; anything else changes nothing.
    Q_INVOKABLE void selectCategory(const QVariant &categoryId);
    Q_INVOKABLE void submitSearch(const QString &text);
    Q_INVOKABLE void tap(const ProductRef &product);
    Q_INVOKABLE void refresh();

signals:
    void stateChanged();
    // The search text changed elsewhere (cleared by a scan, set by another screen).
    void searchChanged();
    // The F3 key: the view focuses its field and selects the whole text.
    void focusSearchRequested();

private:
    Registry *registry() const;
    void followProducts();
    void followCounts();
    QCoro::Task<> refreshing(Registry &registry);

    QPointer<Registry> m_registry;
    QPointer<QQuickItem> m_context;
    ProductBrowserModel m_products;
    std::shared_ptr<const Menu> m_menu;
    // The category and search the products on show were picked by.
    std::optional<std::int64_t> m_shownCategory;
    QString m_shownSearch;
    QVariantList m_categories;
    QVariantMap m_counts;
    bool m_refreshing = false;
};
