/*
 * Reads the demo shop's JSON into a DemoData and answers lookups on it. Loading is all or nothing:
 * small readers check that a key is present and has the right type, and one function throws with
 * the file's path in front, so a caller never gets a half-filled shop. E-mails and pairing codes
 * are normalised the same way on load and on lookup, which is what lets the lookups compare with
 * plain equality.
 */
#include "local_service/demo_data.h"

#include "core/bounded_json.h"

#include <argon2.h>

#include <QFile>

#include <stdexcept>

namespace local_service {

namespace {

[[noreturn]] void fail(const QString &path, const std::string &what) {
    throw std::runtime_error(path.toStdString() + ": " + what);
}

// Returns a reference into the object, so the parsed root must outlive it. A key holding null
// counts as present; each caller decides whether null will do.
const Json &member(const Json &object, const char *key, const QString &path) {
    if (!object.is_object() || !object.contains(key)) fail(path, std::string("missing \"") + key + "\"");
    return object.at(key);
}

QString textOf(const Json &object, const char *key, const QString &path) {
    const Json &value = member(object, key, path);
    if (!value.is_string()) fail(path, std::string("\"") + key + "\" is not text");
    return QString::fromStdString(value.get<std::string>());
}

// Only whole JSON numbers pass: 3 is taken, while 3.0 and "3" are refused.
std::int64_t integerOf(const Json &object, const char *key, const QString &path) {
    const Json &value = member(object, key, path);
    if (!value.is_number_integer()) fail(path, std::string("\"") + key + "\" is not an integer");
    return value.get<std::int64_t>();
}

const Json &listOf(const Json &object, const char *key, const QString &path) {
    const Json &value = member(object, key, path);
    if (!value.is_array()) fail(path, std::string("\"") + key + "\" is not a list");
    return value;
}

// Null gives an empty hash, but the key itself must be there. Only the prefix is checked, so a
// damaged hash loads and then fails to verify.
QByteArray hashOf(const Json &object, const char *key, const QString &path) {
    const Json &value = member(object, key, path);
    if (value.is_null()) return {};
    if (!value.is_string() || !value.get<std::string>().starts_with("$argon2id$"))
        fail(path, std::string("\"") + key + "\" is not an Argon2id hash");
    return QByteArray::fromStdString(value.get<std::string>());
}

} // namespace

DemoData DemoData::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, "cannot be read");
    const Json root = bounded_json::parse(file.readAll());
    if (!root.is_object()) fail(path, "is not a JSON object");

    DemoData data;
    const Json &company = member(root, "company", path);
    data.companyId = integerOf(company, "id", path);
    data.companyName = textOf(company, "name", path);
    const Json &branch = member(root, "branch", path);
    data.branchId = integerOf(branch, "id", path);
    data.branchName = textOf(branch, "name", path);
    data.branchCity = textOf(branch, "city", path);

    for (const Json &code : listOf(root, "pairing_codes", path)) {
        const Json &autoApprove = member(code, "auto_approve", path);
        // The flag must be present, but anything other than a literal true reads as false.
        data.pairingCodes.push_back({textOf(code, "code", path).trimmed().toUpper(),
                                     autoApprove.is_boolean() && autoApprove.get<bool>()});
    }

    for (const Json &person : listOf(root, "staff", path)) {
        StaffMember staff;
        staff.id = integerOf(person, "id", path);
        staff.name = textOf(person, "name", path);
        staff.email = textOf(person, "email", path).trimmed().toLower();
        staff.role = textOf(person, "role", path);
        staff.roleLabel = textOf(person, "role_label", path);
        const Json &branchId = member(person, "branch_id", path);
        // Null, or any other value that is not an integer, leaves the person without a branch.
        if (branchId.is_number_integer()) staff.branchId = branchId.get<std::int64_t>();
        // Comparing with a JSON true gives false for 1 or "true", where get<bool>() would throw.
        staff.mayOverridePrice = member(person, "may_override_price", path) == Json(true);
        staff.passwordHash = hashOf(person, "password_hash", path);
        // hashOf lets null through for the sake of the PIN, so a required password needs its own
        // check.
        if (staff.passwordHash.isEmpty()) fail(path, "a staff member has no password hash");
        staff.pinHash = hashOf(person, "pin_hash", path);
        data.staff.push_back(std::move(staff));
    }

    // These lists are copied whole and their elements are not checked, so code that reads them has
    // to check each entry.
    data.printers = listOf(root, "printers", path);
    data.channels = listOf(root, "channels", path);
    data.customers = listOf(root, "customers", path);
    data.employees = listOf(root, "employees", path);
    data.menu = member(root, "menu", path);
    if (!data.menu.is_object()) fail(path, "\"menu\" is not an object");
    return data;
}

// The pointer leads into the staff vector and holds only while that vector is unchanged.
// Duplicates are not refused on load; the first in file order wins.
const StaffMember *DemoData::staffByEmail(const QString &email) const {
    const QString wanted = email.trimmed().toLower();
    for (const StaffMember &person : staff)
        if (person.email == wanted) return &person;
    return nullptr;
}

const StaffMember *DemoData::staffById(std::int64_t id) const {
    for (const StaffMember &person : staff)
        if (person.id == id) return &person;
    return nullptr;
}

const PairingCode *DemoData::pairingCode(const QString &code) const {
    const QString wanted = code.trimmed().toUpper();
    for (const PairingCode &candidate : pairingCodes)
        if (candidate.code == wanted) return &candidate;
    return nullptr;
}

bool verifyArgon2id(const QByteArray &encodedHash, const QString &secret) {
    if (encodedHash.isEmpty()) return false;
    // The length passed on is in UTF-8 bytes, not characters, so a PIN or password with "é" counts
    // two for it. The salt and cost settings come from the encoded hash itself.
    const QByteArray utf8 = secret.toUtf8();
    return argon2id_verify(encodedHash.constData(), utf8.constData(), static_cast<size_t>(utf8.size())) ==
           ARGON2_OK;
}

} // namespace local_service
