#pragma once

// The schema of the till's database: the fifteen tables in schema order, the create operation for
// a new file and the steps that bring an older file to the current version. Besides the tables,
// the outbox has indexes for its reads and a count of its sales by state ("outbox_tally") that
// triggers keep.

#include "core/failure_sentence.h"
#include "data/db/cache_tables.h"
#include "data/db/delivery_tables.h"
#include "data/db/device_tables.h"
#include "data/db/drawer_tables.h"
#include "data/db/outbox_tables.h"
#include "data/db/sql_connection.h"
#include "data/db/table_description.h"

#include <functional>
#include <stdexcept>
#include <vector>

inline constexpr int schemaVersion = 20;

// The fifteen tables in schema order, which is also the order in which a new file creates them.
const std::vector<const TableSpec *> &allSchemaEntities();
const TableSpec &schemaTable(QStringView name);

// Refuses a file written by a newer build; the file is left as it is.
class NewerSchemaError : public TillFailure {
public:
    NewerSchemaError();
};

// One line of the upgrade: applies when atLeast <= from < below. Creates the table with its full
// column list, or adds one column to it when `column` is set.
struct UpgradeStep {
    int atLeast;
    int below;
    const char *table;
    const char *column;
};
const std::vector<UpgradeStep> &upgradeSteps();

// Reads the stored version and brings the file to `schemaVersion` all or nothing: creates a new
// file (version 0), runs the upgrade steps for an older one, and writes the version only after
// they have all succeeded. A file at the current version is not written to. `upgrading` is called
// as the upgrade of an older file begins.
void migrateSchema(SqlConnection &connection, const std::function<void()> &upgrading = {});

// The steps themselves, for a connection already inside the migration's transaction.
void createSchema(SqlConnection &connection);
void upgradeSchema(SqlConnection &connection, int from);
// Makes the outbox's counts by state ("outbox_tally") and the triggers that keep them, counting the
// sales the file already holds.
void keepOutboxTally(SqlConnection &connection);
