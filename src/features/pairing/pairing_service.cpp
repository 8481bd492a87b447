/*
 * Turns a branch code into a stored device token, either in one exchange or through a claim secret
 * redeemed later. Registration and claim both send the serial that is derived once and then read
 * back from the secure store, so the service sees the same device each time. Both ways end in one
 * shared step that stores the token, drops the secret and keeps the terminal record. Progress
 * lives in the store rather than in the object, so a claim can be made by another instance than
 * the one that registered.
 */
#include "features/pairing/pairing_service.h"

#include "domain/terminal_info.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using nlohmann::ordered_json;

namespace {
const QString noClaimSecretMessage =
    QStringLiteral("The server did not hand back a claim secret. Try registering again.");

std::string utf8(const QString &text) { return text.toStdString(); }

// A present value that is not text is a broken answer, not an absent one.
std::optional<QString> textAt(const ordered_json &answer, const char *key) {
    // A missing key and an explicit null both read as absent. On an answer that is not an object,
    // find() gives end(), so that reads as absent too.
    const auto found = answer.find(key);
    if (found == answer.end() || found->is_null()) return std::nullopt;
    if (!found->is_string())
        throw ApiFailure(ApiFailureKind::server, QStringLiteral("The server's answer could not be read."));
    return QString::fromStdString(found->get<std::string>());
}

// A name that is blank after trimming and a lookup that throws both end in the fallback word, so a
// label problem cannot stop a registration.
QString labelOf(const DeviceInformation &device) {
    try {
        const QString name = device.computerName().trimmed();
        if (!name.isEmpty()) return name;
    } catch (...) {
    }
    return platform_words::unnamedDevice;
}
} // namespace

PairingService::PairingService(TavriloApi &api, SecureStore &store,
                               std::shared_ptr<const DeviceInformation> device, WindowsMachine machine)
    : m_api(api), m_store(store), m_device(std::move(device)), m_machine(std::move(machine)) {}

// The lifetime token is taken before the first wait and checked after each one that is followed by
// more use of the members. Keep that pairing when adding a step.
QCoro::Task<Registration> PairingService::registerTill(QString name, QString code) {
    const auto alive = m_lifetime.token();
    auto serialTask = serial();
    const DeviceSerial deviceSerial = co_await serialTask;
    alive.check();
    auto readingToken = m_store.deviceToken();
    const std::optional<QString> storedToken = co_await readingToken;
    alive.check();
    auto labelling = deviceLabel();
    const QString label = co_await labelling;
    alive.check();

    ordered_json body = ordered_json::object();
    // The code is sent trimmed and in capitals: " ab12 " goes out as "AB12".
    body["pairing_code"] = utf8(code.trimmed().toUpper());
    body["device_serial"] = utf8(deviceSerial.value);
    body["name"] = utf8(name.trimmed());
    body["platform"] = utf8(platform_words::platform);
    body["device_serial_source"] = utf8(wireWord(deviceSerial.source));
    body["device_label"] = utf8(label);
    // The key is left out entirely when no token is stored, rather than sent as null.
    if (storedToken) body["device_token"] = utf8(*storedToken);

    auto posting = m_api.post(QStringLiteral("terminals/register"), body);
    const ordered_json answer = co_await posting;
    alive.check();

    const std::optional<QString> token = textAt(answer, "device_token");
    // A token settles the matter, so the secret is then not even read and a malformed one beside
    // it raises no error.
    const std::optional<QString> secret = token ? std::nullopt : textAt(answer, "claim_secret");
    if (!token && !secret) throw ApiFailure(ApiFailureKind::server, noClaimSecretMessage);

    // The record of the till's earlier pairing goes only now that the service has taken this
    // registration: a refused code or an unreachable service leaves the till as it was.
    auto clearing = m_store.setTerminal(std::nullopt);
    co_await clearing;
    alive.check();
    if (token) {
        // A missing terminal becomes a JSON null here, which remember() passes over. The pairing
        // stands without it.
        auto accepting = accept(*token, answer.value("terminal", ordered_json()));
        co_await accepting;
        co_return Registration::paired;
    }
    auto storing = m_store.setClaimSecret(*secret);
    co_await storing;
    co_return Registration::awaitingApproval;
}

// No token in the answer means still waiting: the secret stays stored, so the same claim can be
// repeated. Once a token is accepted the secret is gone, and a further call returns none without
// asking the service.
QCoro::Task<std::optional<QString>> PairingService::claim() {
    const auto alive = m_lifetime.token();
    auto readingSecret = m_store.claimSecret();
    const std::optional<QString> secret = co_await readingSecret;
    alive.check();
    auto serialTask = serial();
    const DeviceSerial deviceSerial = co_await serialTask;
    alive.check();
    if (!secret) co_return std::nullopt;

    ordered_json body = ordered_json::object();
    body["device_serial"] = utf8(deviceSerial.value);
    body["claim_secret"] = utf8(*secret);
    auto posting = m_api.post(QStringLiteral("terminals/claim"), body);
    const ordered_json answer = co_await posting;
    alive.check();

    const std::optional<QString> token = textAt(answer, "device_token");
    if (!token) co_return std::nullopt;
    auto accepting = accept(*token, answer.value("terminal", ordered_json()));
    co_await accepting;
    co_return std::optional<QString>(*token);
}

// Tells only that a token is stored. A till registering again may hold an earlier one while it
// awaits approval, so this cannot stand in for the result of registerTill().
QCoro::Task<bool> PairingService::isPaired() {
    auto reading = m_store.deviceToken();
    const std::optional<QString> token = co_await reading;
    co_return token.has_value();
}

QCoro::Task<DeviceSerial> PairingService::serial() {
    const auto alive = m_lifetime.token();
    auto readingSerial = m_store.serial();
    const std::optional<QString> stored = co_await readingSerial;
    alive.check();
    if (stored) {
        auto readingSource = m_store.serialSource();
        const std::optional<QString> word = co_await readingSource;
        alive.check();
        // A stored serial is kept even when its source word is missing or unknown; the default
        // source is reported with it.
        const std::optional<SerialSource> source = word ? serialSourceFromWire(*word) : std::nullopt;
        co_return DeviceSerial{*stored, source.value_or(defaultSource())};
    }

    // The firmware table and the machine identifier are files: read them off the UI thread.
    auto deriving = QtConcurrent::run(
        [machine = m_machine, device = m_device] { return windowsSerial(machine, *device); });
    const DeviceSerial derived = co_await deriving;
    alive.check();
    auto storingSerial = m_store.setSerial(derived.value);
    co_await storingSerial;
    alive.check();
    auto storingSource = m_store.setSerialSource(wireWord(derived.source));
    co_await storingSource;
    co_return DeviceSerial(derived);
}

QCoro::Task<QString> PairingService::deviceLabel() {
    auto naming = QtConcurrent::run([device = m_device] { return labelOf(*device); });
    const QString label = co_await naming;
    co_return QString(label);
}

// The token is written before the secret is dropped: if that first write fails, the secret is
// still there for another claim. The terminal record comes last because the pairing does not
// depend on it.
QCoro::Task<> PairingService::accept(QString token, ordered_json terminal) {
    const auto alive = m_lifetime.token();
    auto storing = m_store.setDeviceToken(token);
    co_await storing;
    alive.check();
    auto forgetting = m_store.setClaimSecret(std::nullopt);
    co_await forgetting;
    alive.check();
    auto remembering = remember(terminal);
    co_await remembering;
}

QCoro::Task<> PairingService::remember(ordered_json terminal) {
    if (!terminal.is_object()) co_return;
    try {
        // Invalid UTF-8 is replaced while dumping instead of throwing, so one bad character does
        // not lose the record.
        const QString text = QString::fromStdString(TerminalInfo::fromJson(terminal).toJson().dump(
            -1, ' ', false, ordered_json::error_handler_t::replace));
        auto storing = m_store.setTerminal(text);
        co_await storing;
    } catch (...) {
        // The device token is stored already; a terminal record the till cannot keep is fetched
        // again by the terminal's refresh.
    }
}

// Each source is read in its own try block, so one that fails leaves the other usable. With "U"
// and "M" the hash covers "U|M"; with "M" alone, just "M". The order and separator are part of the
// result: changing either gives a different serial to the same machine.
DeviceSerial PairingService::windowsSerial(const WindowsMachine &machine, const DeviceInformation &device) {
    QStringList parts;
    try {
        if (const std::optional<QString> uuid = machine.systemUuid(); uuid && !uuid->isEmpty())
            parts << *uuid;
    } catch (...) {
    }
    try {
        if (const QString id = device.machineId().trimmed(); !id.isEmpty()) parts << id;
    } catch (...) {
    }
    if (parts.isEmpty()) return random();
    const QByteArray digest =
        QCryptographicHash::hash(parts.join(u'|').toUtf8(), QCryptographicHash::Sha256).toHex();
    // SHA-256 gives 64 hex digits, of which the first 48 are kept after the prefix.
    return {platform_words::machineSerialPrefix + QString::fromLatin1(digest.left(48)),
            SerialSource::windowsMachine};
}

// Nothing ties this number to the machine, so it stays the same only because serial() stores it.
// It is a 32-bit draw written in decimal, at most ten digits.
DeviceSerial PairingService::random() {
    const quint32 drawn = QRandomGenerator::system()->generate();
    return {platform_words::randomSerialPrefix + QString::number(drawn), SerialSource::random};
}
