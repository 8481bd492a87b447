#pragma once

// The product browser's state: the category picked and the search typed, which live as long as the
// registry, and what follows from them and the menu. The derived lists are worked out when an
// input changes, never while drawing.

#include "core/registry.h"
#include "domain/menu_bundle.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// None: every product.
inline const StateProvider<std::optional<std::int64_t>> selectedCategoryProvider{"selectedCategory",
                                                                                 std::nullopt};
inline const StateProvider<QString> searchProvider{"search", QString()};

// The products the browser shows; empty until a menu has loaded.
class VisibleProducts : public QObject {
    Q_OBJECT
public:
    explicit VisibleProducts(Registry &registry, QObject *parent = nullptr);

    // The products point into `menu()`.
    const std::vector<const Product *> &products() const { return m_products; }
    std::shared_ptr<const Menu> menu() const { return m_menu; }

signals:
    void changed();

private:
    void recompute();

    Registry &m_registry;
    MenuHolder &m_menuHolder;
    // Holds the menu the products point into.
    std::shared_ptr<const Menu> m_menu;
    std::vector<const Product *> m_products;
};

// How many products each category holds; empty until a menu has loaded.
class CategoryCounts : public QObject {
    Q_OBJECT
public:
    explicit CategoryCounts(MenuHolder &menu, QObject *parent = nullptr);

    const std::map<std::int64_t, int> &counts() const { return m_counts; }

signals:
    void changed();

private:
    void recompute();

    MenuHolder &m_menuHolder;
    std::shared_ptr<const Menu> m_menu;
    std::map<std::int64_t, int> m_counts;
};

inline const Provider<VisibleProducts> visibleProductsProvider{
    "visibleProducts", [](Registry &r) { return std::make_unique<VisibleProducts>(r); }};
inline const Provider<CategoryCounts> categoryCountsProvider{
    "categoryCounts", [](Registry &r) { return std::make_unique<CategoryCounts>(r.read(menuProvider)); }};
