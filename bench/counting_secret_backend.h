#pragma once

// A secret store for benchmarks (tests/support is not built with them): it answers at once, in
// memory, and counts the reads that reach it.

#include "core/secret_backend.h"

#include <map>

// A store that answers at once and counts what reaches it.
class CountingBackend final : public SecretBackend {
public:
    int reads = 0;
    std::map<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        const auto found = values.find(key);
        if (found == values.end()) co_return std::nullopt;
        co_return std::optional<QString>(found->second);
    }
    QCoro::Task<> write(QString key, QString value) override {
        values.insert_or_assign(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        values.erase(key);
        co_return;
    }
    QCoro::Task<> removeAll() override {
        values.clear();
        co_return;
    }
};
