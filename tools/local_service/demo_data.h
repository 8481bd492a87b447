#pragma once

// The demo shop the local service plays: company, branch, staff, pairing codes, printers and menu.
// Read once at start from the JSON file beside the program; never written.

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace local_service {

using Json = nlohmann::ordered_json;

struct StaffMember {
    std::int64_t id = 0;
    QString name;
    QString email; // lower case
    QString role;
    QString roleLabel;
    std::optional<std::int64_t> branchId;
    bool mayOverridePrice = false;
    QByteArray passwordHash; // Argon2id, encoded form
    QByteArray pinHash;      // Argon2id, encoded form; empty when the person has no PIN
};

struct PairingCode {
    QString code; // upper case
    bool autoApprove = false;
};

struct DemoData {
    std::int64_t companyId = 0;
    QString companyName;
    std::int64_t branchId = 0;
    QString branchName;
    QString branchCity;
    std::vector<PairingCode> pairingCodes;
    std::vector<StaffMember> staff;
    Json printers = Json::array();
    // The sales channels (delivery platforms), with "is_active".
    Json channels = Json::array();
    // The company's customers, with "credit_limit" (0: not on account).
    Json customers = Json::array();
    // Staff meal allowances by staff code: "employee_id", "name", "code", "remaining".
    Json employees = Json::array();
    Json menu = Json::object(); // the bundle without its branch and generation time

    // Throws std::runtime_error naming what is wrong with the file.
    static DemoData load(const QString &path);

    const StaffMember *staffByEmail(const QString &email) const;
    const StaffMember *staffById(std::int64_t id) const;
    const PairingCode *pairingCode(const QString &code) const;
};

// True when the secret matches the encoded Argon2id hash; false for an empty or malformed hash.
bool verifyArgon2id(const QByteArray &encodedHash, const QString &secret);

} // namespace local_service
