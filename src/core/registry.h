#pragma once

// The app-wide service registry. A provider names one entry and the rule that builds it from other
// entries; the registry builds an entry on its first read and keeps it for its generation. Taking
// the registry down runs the dispose hooks (newest first) and destroys entries in reverse build
// order. Features declare their providers beside what they provide; there is no central list.

#include <QObject>
#include <QPointer>

#include <concepts>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Registry;

// A service entry: one object, built once per generation.
template <class T> struct Provider {
    const char *name;
    std::function<std::unique_ptr<T>(Registry &)> build;
};

// A state entry: one value with an initial value that any holder of the registry may replace.
template <class T> struct StateProvider {
    const char *name;
    T initial;
};

enum class ListenNow { No, Yes };

// Thrown when something reads a registry that has been taken down: a coroutine of an old
// generation that resumed and forgot its guard. It must never reach a newer generation's entries.
class RegistryGone : public std::logic_error {
public:
    explicit RegistryGone(const char *entry)
        : std::logic_error(std::string("registry taken down; cannot read ") + entry) {}
};

namespace registry_detail {
template <class T> struct StateCell {
    struct Listener {
        QPointer<QObject> context;
        std::function<void(const T &)> callback;
    };
    T value;
    std::vector<Listener> listeners;

    explicit StateCell(T initial) : value(std::move(initial)) {}

    void set(T next) {
        if constexpr (std::equality_comparable<T>) {
            if (next == value) return;
        }
        value = std::move(next);
        notify();
    }

    void notify() {
        // A callback may add listeners or destroy contexts: walk a snapshot and skip the gone.
        const auto snapshot = listeners;
        const T current = value;
        for (const auto &l : snapshot)
            if (l.context) l.callback(current);
        std::erase_if(listeners, [](const Listener &l) { return l.context.isNull(); });
    }
};
} // namespace registry_detail

class Registry : public QObject {
    Q_OBJECT
public:
    explicit Registry(int generation, QObject *parent = nullptr);
    ~Registry() override;

    int generation() const { return m_generation; }
    bool isTornDown() const { return m_tornDown; }

    // The registry of the current generation; set by AppRestart (and by test fixtures).
    static Registry &current();
    static Registry *currentOrNull();
    static void setCurrent(Registry *registry);

    template <class T> T &read(const Provider<T> &provider) {
        if (auto found = m_entries.find(&provider); found != m_entries.end())
            return *static_cast<T *>(found->second.get());
        guardBuild(&provider, provider.name);
        std::unique_ptr<T> built;
        try {
            built = provider.build(*this);
        } catch (...) {
            m_building.erase(&provider);
            throw;
        }
        m_building.erase(&provider);
        std::shared_ptr<void> held(built.release(), [](void *p) { delete static_cast<T *>(p); });
        m_buildOrder.push_back(held);
        m_entries.emplace(&provider, held);
        return *static_cast<T *>(held.get());
    }

    // The entry has been built (or put) in this generation.
    template <class T> bool has(const Provider<T> &provider) const { return m_entries.contains(&provider); }

    // Places a ready value in an entry before anything has read it (tests put fakes in this way).
    template <class T> T &put(const Provider<T> &provider, std::unique_ptr<T> value) {
        if (m_entries.contains(&provider))
            throw std::logic_error(std::string("registry: entry already built: ") + provider.name);
        std::shared_ptr<void> held(value.release(), [](void *p) { delete static_cast<T *>(p); });
        m_buildOrder.push_back(held);
        m_entries.emplace(&provider, held);
        return *static_cast<T *>(held.get());
    }

    template <class T> const T &read(const StateProvider<T> &provider) { return cell(provider).value; }

    template <class T> void set(const StateProvider<T> &provider, T value) {
        cell(provider).set(std::move(value));
    }

    // Calls back on every change of the value while `context` lives; with ListenNow::Yes also at
    // once with the current value.
    template <class T, class Callback>
    void listen(const StateProvider<T> &provider, QObject *context, Callback &&callback,
                ListenNow now = ListenNow::No) {
        auto &c = cell(provider);
        c.listeners.push_back({QPointer<QObject>(context), std::function<void(const T &)>(callback)});
        if (now == ListenNow::Yes) {
            const T current = c.value;
            c.listeners.back().callback(current);
        }
    }

    // Actions run when the registry is taken down, newest first, before entries are destroyed.
    void onDispose(std::function<void()> hook);

    // Runs the dispose hooks and destroys every entry in reverse build order. Idempotent.
    void teardown();

signals:
    void tornDown();

private:
    void guardBuild(const void *key, const char *name);

    template <class T> registry_detail::StateCell<T> &cell(const StateProvider<T> &provider) {
        if (auto found = m_entries.find(&provider); found != m_entries.end())
            return *static_cast<registry_detail::StateCell<T> *>(found->second.get());
        guardBuild(&provider, provider.name);
        m_building.erase(&provider);
        auto held = std::make_shared<registry_detail::StateCell<T>>(provider.initial);
        m_buildOrder.push_back(held);
        m_entries.emplace(&provider, held);
        return *held;
    }

    int m_generation;
    bool m_tornDown = false;
    std::unordered_map<const void *, std::shared_ptr<void>> m_entries;
    std::unordered_set<const void *> m_building;
    std::vector<std::shared_ptr<void>> m_buildOrder;
    std::vector<std::function<void()>> m_disposeHooks;
};

// Held across a co_await: false once the generation it was made in has been taken down, so the
// coroutine drops its result instead of touching services of a gone generation.
class GenerationGuard {
public:
    explicit GenerationGuard(Registry &registry = Registry::current()) : m_registry(&registry) {}
    explicit operator bool() const { return m_registry && !m_registry->isTornDown(); }
    Registry &registry() const { return *m_registry; }

private:
    QPointer<Registry> m_registry;
};
