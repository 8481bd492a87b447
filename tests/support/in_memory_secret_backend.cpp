/*
 * Each backend call runs as two coroutines: enter() records it, settles whether it fails and may
 * wait at the gate, then a free coroutine touches the shared map. QCoro tasks start at once, so a
 * call is logged and counted before its caller awaits it. An injected failure is thrown from
 * enter(), which leaves the contents unchanged.
 */
#include "support/in_memory_secret_backend.h"

namespace {
QString describe(InMemorySecrets::Op op, const QString &key) {
    switch (op) {
    case InMemorySecrets::Op::Read:
        return QStringLiteral("read ") + key;
    case InMemorySecrets::Op::Write:
        return QStringLiteral("write ") + key;
    case InMemorySecrets::Op::Remove:
        return QStringLiteral("remove ") + key;
    case InMemorySecrets::Op::RemoveAll:
        return QStringLiteral("removeAll");
    }
    return {};
}

// The operations are free coroutines over the shared contents, never members: the backend object
// may be destroyed while one of them waits at the gate.
QCoro::Task<std::optional<QString>> readFrom(std::shared_ptr<InMemorySecrets> secrets, QString key,
                                             QCoro::Task<> entered) {
    co_await entered;
    const auto found = secrets->values.find(key);
    if (found == secrets->values.end()) co_return std::nullopt;
    co_return std::optional<QString>(found->second); // a copy: co_return would move from the map
}

QCoro::Task<> writeTo(std::shared_ptr<InMemorySecrets> secrets, QString key, QString value,
                      QCoro::Task<> entered) {
    co_await entered;
    secrets->values.insert_or_assign(key, value);
}

QCoro::Task<> removeFrom(std::shared_ptr<InMemorySecrets> secrets, QString key, QCoro::Task<> entered) {
    co_await entered;
    secrets->values.erase(key);
}

QCoro::Task<> clear(std::shared_ptr<InMemorySecrets> secrets, QCoro::Task<> entered) {
    co_await entered;
    secrets->values.clear();
}
} // namespace

// Leaves the gate, log and counts alone. A call already waiting at the gate has its outcome
// settled and still fails.
void InMemorySecrets::clearFailures() {
    m_failNext.clear();
    m_failKeys.clear();
}

int InMemorySecrets::calls(Op op) const {
    int total = 0;
    for (const auto &[which, count] : m_calls)
        if (which.first == op) total += count;
    return total;
}

int InMemorySecrets::calls(Op op, const QString &key) const {
    const auto found = m_calls.find({op, key});
    return found == m_calls.end() ? 0 : found->second;
}

void InMemorySecrets::hold(Op op) {
    m_gateOp = op;
    m_gate.emplace();
    m_gateTaken = false;
}

void InMemorySecrets::release() {
    if (!m_gate) return;
    // The gate is moved out and the fields reset before resolving, so code that resumes from it
    // can call hold() again without its new gate being wiped.
    auto gate = std::move(*m_gate);
    m_gate.reset();
    m_gateOp.reset();
    m_gateTaken = false;
    gate.resolve();
}

QCoro::Task<> InMemorySecrets::enter(Op op, QString key) {
    ++m_calls[{op, key}];
    log.append(describe(op, key));
    bool fails = false;
    if (auto next = m_failNext.find(op); next != m_failNext.end() && next->second > 0) {
        --next->second;
        fails = true;
    }
    if (m_failKeys.contains({op, key})) fails = true;
    // One call takes the gate. After hold(Write), a write of "a" stops here while a later write of
    // "b" passes, so "a" lands last, after release().
    if (m_gate && m_gateOp == op && !m_gateTaken) {
        m_gateTaken = true;
        // A copy kept in the coroutine's frame, since release() empties m_gate during the wait.
        // Nothing after the wait touches a member.
        const Completion<> gate = *m_gate;
        co_await gate;
    }
    if (fails) throw SecretStoreError("injected failure: " + describe(op, key).toStdString());
}

QCoro::Task<std::optional<QString>> InMemorySecretBackend::read(QString key) {
    return readFrom(m_secrets, key, m_secrets->enter(InMemorySecrets::Op::Read, key));
}

QCoro::Task<> InMemorySecretBackend::write(QString key, QString value) {
    // The key is copied, not moved: enter() needs it too, and the order in which the arguments are
    // evaluated is unspecified.
    return writeTo(m_secrets, key, std::move(value), m_secrets->enter(InMemorySecrets::Op::Write, key));
}

QCoro::Task<> InMemorySecretBackend::remove(QString key) {
    return removeFrom(m_secrets, key, m_secrets->enter(InMemorySecrets::Op::Remove, key));
}

QCoro::Task<> InMemorySecretBackend::removeAll() {
    return clear(m_secrets, m_secrets->enter(InMemorySecrets::Op::RemoveAll, QString()));
}
