#pragma once

// A kitchen job as the service hands one out with a saved order: the ticket's bytes for printer 31.

#include <QByteArray>

#include <nlohmann/json.hpp>

inline nlohmann::ordered_json kitchenJob(const char *bytes) {
    return {{"escpos", QByteArray(bytes).toBase64().toStdString()}, {"printer", {{"id", 31}}}};
}
