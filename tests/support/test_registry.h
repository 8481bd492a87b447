#pragma once

// A registry of generation 0 made current for one test, on isolated application folders.
// Tests place fakes into it with `override` before anything reads the entry.

#include "core/registry.h"
#include "data/db/tavrilo_database.h"
#include "support/patience.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

class TestRegistry {
public:
    TestRegistry() : m_registry(0) {
        QStandardPaths::setTestModeEnabled(true);
        Registry::setCurrent(&m_registry);
        alive().push_back(this);
    }
    ~TestRegistry() {
        m_registry.teardown();
        std::erase(alive(), this);
        // A database left open closes on its own thread after teardown. Waiting for it keeps its
        // files open no longer than their folder, and keeps the close from ending unfinished with
        // the process when this was the test's last fixture. The databases of fixtures still alive
        // (two tills side by side) stay open past this one's end: waited for too, each teardown but
        // the last ran out its whole limit.
        if (!QTest::qWaitFor([] { return TavriloDatabase::objectsInFlight() <= databasesHeldElsewhere(); },
                             patient(10'000)))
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
    static std::vector<TestRegistry *> &alive() {
        static std::vector<TestRegistry *> fixtures;
        return fixtures;
    }
    static int databasesHeldElsewhere() {
        return int(std::ranges::count_if(
            alive(), [](const TestRegistry *other) { return other->m_registry.has(databaseProvider); }));
    }

    QTemporaryDir m_temp;
    Registry m_registry;
};
