#pragma once

// A registry of generation 0 made current for one test, on isolated application folders.
// Tests place fakes into it with `override` before anything reads the entry.

#include "core/registry.h"

#include <QStandardPaths>
#include <QTemporaryDir>

class TestRegistry {
public:
    TestRegistry() : m_registry(0) {
        QStandardPaths::setTestModeEnabled(true);
        Registry::setCurrent(&m_registry);
    }
    ~TestRegistry() {
        m_registry.teardown();
        if (Registry::currentOrNull() == &m_registry) Registry::setCurrent(nullptr);
    }
    TestRegistry(const TestRegistry &) = delete;
    TestRegistry &operator=(const TestRegistry &) = delete;

    Registry &registry() { return m_registry; }
    Registry *operator->() { return &m_registry; }
    // A fresh folder that lives as long as the fixture.
    QString tempPath() const { return m_temp.path(); }

private:
    QTemporaryDir m_temp;
    Registry m_registry;
};
