/*
 * Tracks the current registry, stops an entry from being built inside its own build, and takes a
 * registry down once, at the latest in its destructor.
 */
#include "core/registry.h"

#include <QtGlobal>

namespace {
QPointer<Registry> g_currentRegistry;
}

Registry::Registry(int generation, QObject *parent) : QObject(parent), m_generation(generation) {}

Registry::~Registry() { teardown(); }

Registry &Registry::current() {
    if (!g_currentRegistry) throw RegistryGone("the current registry");
    return *g_currentRegistry;
}

Registry *Registry::currentOrNull() { return g_currentRegistry.data(); }

void Registry::setCurrent(Registry *registry) { g_currentRegistry = registry; }

void Registry::onDispose(std::function<void()> hook) { m_disposeHooks.push_back(std::move(hook)); }

void Registry::guardBuild(const void *key, const char *name) {
    if (m_tornDown) throw RegistryGone(name);
    if (!m_building.insert(key).second) qFatal("registry: entry \"%s\" depends on itself", name);
}

void Registry::teardown() {
    if (m_tornDown) return;
    // Set before the hooks run: they can still read built entries, but building a new one throws.
    m_tornDown = true;
    emit tornDown();
    while (!m_disposeHooks.empty()) {
        auto hook = std::move(m_disposeHooks.back());
        m_disposeHooks.pop_back();
        hook();
    }
    // Destroys nothing yet, as m_buildOrder shares each entry; popping that from the back does,
    // newest first.
    m_entries.clear();
    while (!m_buildOrder.empty())
        m_buildOrder.pop_back();
}
