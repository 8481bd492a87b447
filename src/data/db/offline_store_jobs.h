#pragma once

// Small pieces the offline store's files share: JSON text in and out, the storage-order tie-breaks
// and the one-statement jobs.

#include "core/bounded_json.h"
#include "data/db/sql_session.h"
#include "data/db/tavrilo_database.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <vector>

namespace offline_store_detail {

using Json = nlohmann::ordered_json;

// Compact JSON text; a string that is not valid UTF-8 fails (nlohmann's type error).
inline QString jsonText(const Json &value) { return QString::fromStdString(value.dump()); }

// The value of stored JSON text; null when it does not parse.
inline Json decodeJson(const QByteArray &text) {
    Json value = bounded_json::parse(text);
    if (value.is_discarded()) return Json();
    return value;
}
inline Json decodeJson(const QString &text) { return decodeJson(text.toUtf8()); }

// Rows with equal times keep the order they were stored in: oldest-first lists break ties by the
// row id, newest-first lists the other way.
inline Order storedFirst() { return storageOrder(); }
inline Order storedLast() { return {QStringLiteral("rowid DESC")}; }

template <TableCompanion C> QCoro::Task<> updateRows(TavriloDatabase &db, Condition where, C values) {
    return db.run([w = std::move(where), v = std::move(values)](SqlSession &s) { s.update(w, v); });
}

template <TableDescription Table> QCoro::Task<> removeRows(TavriloDatabase &db, Condition where) {
    return db.run([w = std::move(where)](SqlSession &s) { s.remove<Table>(w); });
}

// The first row of a result limited to one, or none.
template <class R> std::optional<R> firstOf(std::vector<R> rows) {
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

} // namespace offline_store_detail
