#pragma once

// Writes of money sent to the service whose outcome is not known: no answer came, or one that did
// not hold the record, so the service may have taken them or not. Each is held under what it was for
// (a supplier's payments, a rider's count) with its key and body for as long as the registry lives,
// so a sheet or screen closed and opened again sends that same write under the same key, which the
// service takes once, instead of a second one. An outcome learnt (the record, or a refusal) forgets it.

#include "core/registry.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>

class UnknownOutcomes {
public:
    struct Write {
        QString clientUuid;
        nlohmann::ordered_json body;
    };

    std::optional<Write> find(const QString &what) const;
    void keep(const QString &what, Write write);
    void forget(const QString &what);

private:
    std::map<QString, Write> m_writes;
};

inline const Provider<UnknownOutcomes> unknownOutcomesProvider{
    "unknownOutcomes", [](Registry &) { return std::make_unique<UnknownOutcomes>(); }};
