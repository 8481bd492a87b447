#pragma once

// A registry of generation 0 made current for one test, on isolated application folders.
// Tests place fakes into it with `override` before anything reads the entry.

#include "core/registry.h"
#include "data/db/tavrilo_database.h"
#include "support/patience.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestRegistry {
public:
    TestRegistry() : m_registry(0) {
        QStandardPaths::setTestModeEnabled(true);
        Registry::setCurrent(&m_registry);
    }
    ~TestRegistry() {
        m_registry.teardown();
        // A database left open closes on its own thread after teardown. Waiting for it keeps its
        // files open no longer than their folder, and keeps the close from ending unfinished with
        // the process when this was the test's last fixture.
        if (!QTest::qWaitFor([] { return TavriloDatabase::objectsInFlight() == 0; }, patient(10'000)))
            qWarning("a database was still closing long after the test's registry was torn down");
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
