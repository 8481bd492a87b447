#pragma once

// The machine's raw SMBIOS data, in the layout the Windows firmware-table call hands out for its
// 'RSMB' provider: an 8-byte header (calling method, major and minor version, DMI revision, then
// the structure table's length as an unsigned 32-bit little-endian number) followed by the
// structure table. The serial's walk over the table reads that layout on every platform.

#include <QByteArray>
#include <QString>

#include <optional>

class FirmwareTable {
public:
    virtual ~FirmwareTable() = default;
    // None when the table cannot be read or is empty. Called off the UI thread.
    virtual std::optional<QByteArray> read() const = 0;
};

// Linux exposes the bare structure table; the header is put in front of it here.
class SysfsFirmwareTable final : public FirmwareTable {
public:
    explicit SysfsFirmwareTable(QString path = QStringLiteral("/sys/firmware/dmi/tables/DMI"))
        : m_path(std::move(path)) {}
    std::optional<QByteArray> read() const override;

    // `table` behind the header the walk expects.
    static QByteArray withHeader(const QByteArray &table);

private:
    QString m_path;
};
