#pragma once

// A secret store in memory for tests: look into it, make chosen operations fail, count calls and
// hold an operation open to see what happens while it is in flight. The contents live in a shared
// `InMemorySecrets`, so a test can keep them after the backend object is destroyed (as a registry
// teardown does) and operations in flight still finish.

#include "core/completion.h"
#include "core/secret_backend.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class InMemorySecrets {
public:
    enum class Op { Read, Write, Remove, RemoveAll };

    // What the store holds; tests may fill or inspect it directly.
    std::map<QString, QString> values;
    // Where the backend says it keeps them.
    SecretPlace place = SecretPlace::unknown;
    // Every call in the order it was made: "read <key>", "write <key>", "remove <key>", "removeAll".
    QStringList log;

    // The next `times` calls of `op` fail.
    void failNext(Op op, int times = 1) { m_failNext[op] += times; }
    // Every call of `op` on `key` fails until clearFailures().
    void failKey(Op op, const QString &key) { m_failKeys.insert({op, key}); }
    void clearFailures();

    int calls(Op op) const;
    int calls(Op op, const QString &key) const;

    // The next call of `op` waits, before it takes effect, until release().
    void hold(Op op);
    bool isHolding() const { return m_gate.has_value() && m_gateTaken; }
    void release();

private:
    friend class InMemorySecretBackend;
    // Records the call, waits at the gate when it is armed for `op`, then throws when it must fail.
    QCoro::Task<> enter(Op op, QString key);

    std::map<Op, int> m_failNext;
    std::set<std::pair<Op, QString>> m_failKeys;
    std::map<std::pair<Op, QString>, int> m_calls;
    std::optional<Op> m_gateOp;
    std::optional<Completion<>> m_gate;
    bool m_gateTaken = false;
};

class InMemorySecretBackend final : public SecretBackend {
public:
    explicit InMemorySecretBackend(
        std::shared_ptr<InMemorySecrets> secrets = std::make_shared<InMemorySecrets>())
        : m_secrets(std::move(secrets)) {}

    InMemorySecrets &secrets() { return *m_secrets; }
    std::shared_ptr<InMemorySecrets> sharedSecrets() const { return m_secrets; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;
    SecretPlace place() const override { return m_secrets->place; }

private:
    std::shared_ptr<InMemorySecrets> m_secrets;
};
