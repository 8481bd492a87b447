#pragma once

// A value of the registry worked out from other entries: it is computed when built and again on
// every change of a source it follows, and tells its listeners only when the result differs.
// Sources are read inside the provider's build, so they are built first and outlive it.

#include <QObject>

#include <functional>
#include <memory>
#include <utility>

class DerivedValueBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Works the value out again from its sources.
    virtual void recompute() = 0;

signals:
    void changed();
};

template <class T> class DerivedValue final : public DerivedValueBase {
public:
    explicit DerivedValue(std::function<T()> rule) : m_rule(std::move(rule)), m_value(m_rule()) {}

    const T &value() const { return m_value; }

    void recompute() override {
        T next = m_rule();
        if (next == m_value) return;
        m_value = std::move(next);
        emit changed();
    }

    // Works the value out again on every emission of `signal` by `source`.
    template <class Source, class Signal> void follow(const Source *source, Signal signal) {
        connect(source, signal, this, [this] { recompute(); });
    }

private:
    std::function<T()> m_rule;
    T m_value;
};
