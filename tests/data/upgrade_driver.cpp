// Upgrades one database file as the till's opening does, for data/tavrilo_database to kill midway:
// `data_upgrade_driver <file> <key>` says "upgrading" on its output as the upgrade begins and
// "upgraded" once it has ended.

#include "data/db/schema.h"
#include "data/db/sql_connection.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file> <key>\n", argc > 0 ? argv[0] : "data_upgrade_driver");
        return 2;
    }
    try {
        auto connection = SqlConnection::open(QString::fromLocal8Bit(argv[1]));
        connection->applyKey(QByteArray(argv[2]));
        migrateSchema(*connection, [] {
            std::puts("upgrading");
            std::fflush(stdout);
        });
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "the upgrade failed: %s\n", failure.what());
        return 1;
    }
    std::puts("upgraded");
    return 0;
}
