#pragma once

// Sending one row the till keeps until the service has it (a parked order, a kitchen round, a
// dispatch step, a held expense or cash movement) and telling the store how it went. Every kind of
// row goes the same way; what differs is said by its `KeptRow`: the request, the kind's own rule
// for which failures refuse the row, how a refused row is marked, what a 2xx must hold and what the
// store is told once the service has the row.

#include "core/api_failure.h"
#include "core/service_lifetime.h"
#include "core/tavrilo_api.h"

#include <QLoggingCategory>
#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

// How sending one kept row ended.
enum class RowSent {
    // The service answered with the record; the store was told, and the row left its queue.
    taken,
    // Not now, by the kind's rule (a service in trouble, no session, its drawer not up yet, an
    // answer without the record): the row stays as it was and goes again.
    kept,
    // The service refused that record, or the row cannot go as it is stored: the row keeps the
    // sentence and waits for somebody to send it again or drop it.
    refused,
    // No service answered.
    offline,
};

// What a 2xx answer holds for the row it answers.
struct RowRecord {
    // The record: the row was taken.
    std::optional<nlohmann::ordered_json> record{};
    // Without a record, the sentence the row is marked refused with; empty keeps it as it is.
    QString refusal{};
};

// One kept row as its kind sends it.
struct KeptRow {
    using Json = nlohmann::ordered_json;

    QString path{};
    Json body = Json::object();
    // Set when the row cannot go as it is stored: it is never sent, only marked refused with this.
    QString unsendable{};
    // The kind's rule for a failure other than no link: true marks the row refused with the
    // service's words, false keeps it for a later pass.
    bool (*refuses)(const ApiFailure &) = nullptr;
    std::function<QCoro::Task<>(QString sentence)> markRefused{};
    std::function<RowRecord(const ApiAnswer &)> recordIn{};
    // Set for a row whose earlier try may have reached the service with its answer lost, so that
    // the service may refuse it only because it took it already: asked before the refusal
    // `refuses` names marks the row, it finds out whether the service already holds what the row
    // sends. Its answer is read as a 2xx answer's is: the record takes the row, a refusal marks it,
    // neither keeps it.
    std::function<QCoro::Task<RowRecord>(ApiFailure failure)> heldAlready{};
    // What the store is told, in this order, once the service has the row.
    std::vector<std::function<QCoro::Task<>(const Json &record)>> whenTaken{};
};

// Posts the row and tells the store how it went. `alive` is the lifetime of the service whose store
// the row's steps tell; it is checked after every wait.
QCoro::Task<RowSent> sendRow(TavriloApi &api, KeptRow row, ServiceLifetime::Token alive);

// The reading of an answer that must hold `record`: none keeps the row, with a warning in `category`
// that the service took `what` without answering with it.
RowRecord recordOrKept(std::optional<nlohmann::ordered_json> record,
                       QMessageLogger::CategoryFunction category, const char *what);
