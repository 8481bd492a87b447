#pragma once

// How the service recognises this till: a serial derived once from the machine's firmware UUID and
// the machine identifier (or drawn at random when neither is known), with a word saying where it
// came from. The platform word, the serial's prefix and the source words are codes of the service,
// which was built for Windows tills and checks them whatever this till runs on; the prefix is part
// of the serial, so changing it would make every paired till a stranger. They stay as they are and
// live only here. The label is plain text for people, and names this computer.

#include "platform/firmware_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace platform_words {
// Sent as "platform" at registration.
inline const QString platform = QStringLiteral("windows");
// Starts a serial derived from the machine.
inline const QString machineSerialPrefix = QStringLiteral("win-");
// Starts a serial drawn at random.
inline const QString randomSerialPrefix = QStringLiteral("dev-");
// The device label when the computer has no name.
inline const QString unnamedDevice = QStringLiteral("Linux PC");
} // namespace platform_words

// In the order the stored word is matched.
enum class SerialSource { sunmiSn, androidId, windowsMachine, random };

QString wireWord(SerialSource source);
// The first source whose word equals `word` exactly; none for any other text.
std::optional<SerialSource> serialSourceFromWire(const QString &word);

struct DeviceSerial {
    QString value;
    SerialSource source = SerialSource::windowsMachine;
    bool operator==(const DeviceSerial &) const = default;
};

// Reads the system UUID out of the firmware's SMBIOS table. Holds nothing but the table reader,
// so copies may go to a worker thread.
class WindowsMachine {
public:
    explicit WindowsMachine(
        std::shared_ptr<const FirmwareTable> table = std::make_shared<SysfsFirmwareTable>())
        : m_table(std::move(table)) {}

    // The UUID of this machine as text; none without a readable table or a set UUID.
    std::optional<QString> systemUuid() const;
    // The UUID of the first System Information structure of `raw` (header included), upper-case;
    // none when the table is damaged, holds none, or the firmware left it all 00 or all FF.
    static std::optional<QString> uuidFromTable(QByteArrayView raw);

private:
    static std::optional<QByteArrayView> findSystemUuid(QByteArrayView raw);
    // The first three groups are stored byte-reversed (SMBIOS 2.6 and later).
    static QString format(QByteArrayView bytes);

    std::shared_ptr<const FirmwareTable> m_table;
};
