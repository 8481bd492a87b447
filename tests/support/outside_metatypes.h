#ifndef TAVRILO_TESTS_OUTSIDE_METATYPES_H
#define TAVRILO_TESTS_OUTSIDE_METATYPES_H

// Outside types (the standard library's, Qt's, nlohmann's) that tests use as data columns or
// compare, declared once here. The precompiled headers read this last, so the declarations come
// before any test source: Qt Test instantiates a type's metatype where a test first compares or
// fetches it, and in an optimised build a declaration after that fails ("specialization after
// instantiation"), whichever source of a unity batch held the first use. It includes only
// outside headers, so the precompiled headers do not change with the project's. A guard rather
// than `#pragma once`: sources built without precompiled headers include it themselves.

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(nlohmann::ordered_json)
Q_DECLARE_METATYPE(std::optional<nlohmann::ordered_json>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QStringList>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(std::vector<std::int64_t>)

#endif
