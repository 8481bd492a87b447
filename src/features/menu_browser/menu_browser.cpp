#include "features/menu_browser/menu_browser.h"

namespace {
// The last menu built: a refresh that is loading, or has failed, leaves the browser as it was
// rather than emptying the till's grid for a moment.
std::shared_ptr<const Menu> loadedMenu(const MenuHolder &holder) { return holder.value(); }
} // namespace

VisibleProducts::VisibleProducts(Registry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_menuHolder(registry.read(menuProvider)) {
    connect(&m_menuHolder, &MenuHolder::changed, this, [this] {
        if (loadedMenu(m_menuHolder) != m_menu) recompute();
    });
    registry.listen(selectedCategoryProvider, this, [this](const auto &) { recompute(); });
    registry.listen(searchProvider, this, [this](const auto &) { recompute(); });
    recompute();
}

void VisibleProducts::recompute() {
    m_menu = loadedMenu(m_menuHolder);
    m_products = m_menu ? m_menu->visibleProducts(m_registry.read(selectedCategoryProvider),
                                                  m_registry.read(searchProvider))
                        : std::vector<const Product *>{};
    emit changed();
}

CategoryCounts::CategoryCounts(MenuHolder &menu, QObject *parent) : QObject(parent), m_menuHolder(menu) {
    connect(&m_menuHolder, &MenuHolder::changed, this, [this] {
        if (loadedMenu(m_menuHolder) != m_menu) recompute();
    });
    recompute();
}

void CategoryCounts::recompute() {
    m_menu = loadedMenu(m_menuHolder);
    m_counts = m_menu ? m_menu->categoryCounts() : std::map<std::int64_t, int>{};
    emit changed();
}
