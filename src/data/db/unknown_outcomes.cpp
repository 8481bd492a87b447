#include "core/unknown_outcomes.h"

std::optional<UnknownOutcomes::Write> UnknownOutcomes::find(const QString &what) const {
    const auto found = m_writes.find(what);
    if (found == m_writes.end()) return std::nullopt;
    return found->second;
}

void UnknownOutcomes::keep(const QString &what, Write write) {
    m_writes.insert_or_assign(what, std::move(write));
}

void UnknownOutcomes::forget(const QString &what) { m_writes.erase(what); }
