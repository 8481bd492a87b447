/*
 * Builds firmware tables byte by byte and checks which UUID text, if any, WindowsMachine finds in
 * them. The builders nest: structure() makes one SMBIOS structure, systemInformation() and bios()
 * fill it in, and raw() puts a header in front, optionally with a false length. The walk rows feed
 * such bytes straight to uuidFromTable, with an empty expected text standing for no UUID. A second
 * test takes the same route through a file on disk, and a third checks the words that serial
 * sources are written as and read back from.
 */
#include "features/pairing/device_serial.h"

#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// One SMBIOS structure: type, formatted area of `length` bytes (header included, the rest filled
// from `body` then zeros), then its strings.
QByteArray structure(quint8 type, quint8 length, QByteArray body = {}, QList<QByteArray> strings = {}) {
    QByteArray out;
    out.append(char(type));
    out.append(char(length));
    // The handle completes the four-byte header. Those four bytes are written even when `length`
    // is smaller, which is how the damaged row gets a length of 3.
    out.append("\x12\x34", 2);
    body.resize(std::max(0, int(length) - 4), '\0');
    out.append(body.left(std::max(0, int(length) - 4)));
    // Without strings two zeros close the structure; with strings each has its own zero and one
    // more ends the set.
    if (strings.isEmpty()) return out.append(QByteArray(2, '\0'));
    for (const QByteArray &s : strings)
        out.append(s).append('\0');
    return out.append('\0');
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray sequentialUuid() {
    QByteArray uuid;
    for (int i = 0; i < 16; ++i)
        uuid.append(char(i));
    return uuid;
}

// A System Information structure holding `uuid` at offset 8, 27 bytes as SMBIOS 2.4 defines it.
QByteArray systemInformation(const QByteArray &uuid, quint8 length = 27) {
    // Four header bytes and these four put the UUID at offset 8. With length 27 the body is 23
    // bytes: 4 + 16, then three zeros.
    QByteArray body(4, '\x01'); // string numbers of maker, product, version, serial
    body.append(uuid);
    return structure(1, length, body, {"Maker", "Box"});
}

QByteArray bios() { return structure(0, 24, QByteArray(20, '\x02'), {"Vendor", "1.0", "01/02/2024"}); }

// The header as the Windows call returns it, declaring `declared` bytes of table.
QByteArray raw(const QByteArray &table, std::optional<quint32> declared = std::nullopt) {
    QByteArray out = SysfsFirmwareTable::withHeader(table);
    if (declared) {
        // The length sits at offset 4, low byte first: 100'000 is 0x000186A0 and becomes A0 86 01
        // 00.
        for (int i = 0; i < 4; ++i)
            out[4 + i] = char((*declared >> (8 * i)) & 0xFF);
    }
    return out;
}

// The first three groups are stored low byte first, so bytes 00 01 02 03 read as 03020100; the
// last eight bytes keep their order.
const QString sequentialText = u"03020100-0504-0706-0809-0A0B0C0D0E0F"_s;
} // namespace

class TestDeviceSerial : public QObject {
    Q_OBJECT
private slots:
    void walk_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("uuid"); // empty: none

        const QByteArray uuid = sequentialUuid();
        QTest::newRow("bios with strings, then the system")
            << raw(bios() + systemInformation(uuid)) << sequentialText;
        QTest::newRow("structure without strings first")
            << raw(structure(3, 8) + structure(4, 10, {}, {"A", "B", "C"}) + systemInformation(uuid))
            << sequentialText;
        QTest::newRow("first table byte written fourth, last six in order")
            << raw(systemInformation(bytes({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18, 0x29, 0x3A, 0x4B,
                                            0x5C, 0x6D, 0x7E, 0x8F, 0x90})))
            << u"D4C3B2A1-F6E5-1807-293A-4B5C6D7E8F90"_s;
        QTest::newRow("eight bytes") << QByteArray(8, '\0') << QString();
        QTest::newRow("header only, declaring more") << raw({}, 100) << QString();
        QTest::newRow("declared length past the bytes")
            << raw(bios() + systemInformation(uuid), 100'000) << sequentialText;
        // Adding even a small header size to this length in 32 bits would wrap round to a tiny
        // number.
        QTest::newRow("declared length near 2^32")
            << raw(bios() + systemInformation(uuid), 0xFFFFFFFFu) << sequentialText;
        // The cut at 20 leaves 12 of the UUID's 16 bytes.
        QTest::newRow("system structure cut off by the bytes")
            << raw(bios() + systemInformation(uuid).left(20), 100'000) << QString();
        // The bytes are all present, but the declared table ends ten bytes into the system
        // structure, so they must not be used.
        QTest::newRow("system structure beyond the declared length")
            << raw(bios() + systemInformation(uuid), quint32(bios().size() + 10)) << QString();
        // A length of 3 is shorter than the header itself, so the walk has no sound step to the
        // next structure and gives up.
        QTest::newRow("damaged length before the system")
            << raw(structure(0, 3) + systemInformation(uuid)) << QString();
        // The first system structure decides: its 8 bytes end where the UUID would start, and the
        // later one is not consulted.
        QTest::newRow("system structure of SMBIOS 2.0, another after it")
            << raw(structure(1, 8, {}, {"Old"}) + systemInformation(uuid)) << QString();
        QTest::newRow("all zero") << raw(systemInformation(QByteArray(16, '\0'))) << QString();
        QTest::newRow("all FF") << raw(systemInformation(QByteArray(16, '\xFF'))) << QString();
        // One differing byte is enough to make an otherwise blank UUID count.
        QByteArray oneOff(16, '\0');
        oneOff[15] = 1;
        QTest::newRow("zero but one byte")
            << raw(systemInformation(oneOff)) << u"00000000-0000-0000-0000-000000000001"_s;
        QTest::newRow("no system structure") << raw(bios() + structure(127, 4)) << QString();
    }
    void walk() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, uuid);
        // A copy of exactly the bytes, so reading past them is caught by the address sanitizer.
        std::unique_ptr<char[]> exact(new char[raw.size()]);
        std::memcpy(exact.get(), raw.constData(), raw.size());
        const std::optional<QString> found =
            WindowsMachine::uuidFromTable(QByteArrayView(exact.get(), raw.size()));
        QCOMPARE(found.value_or(QString()), uuid);
    }

    void systemUuidReadsTheTableFile() {
        QTemporaryFile file;
        QVERIFY(file.open());
        // The file holds the bare table without the header that raw() adds.
        file.write(bios() + systemInformation(sequentialUuid()));
        // Closing flushes the bytes for the reader, which opens the file by name; the file itself
        // stays until `file` is destroyed.
        file.close();
        const WindowsMachine machine(std::make_shared<SysfsFirmwareTable>(file.fileName()));
        QCOMPARE(machine.systemUuid().value_or(QString()), sequentialText);

        const WindowsMachine missing(std::make_shared<SysfsFirmwareTable>(file.fileName() + u".gone"_s));
        QVERIFY(!missing.systemUuid());
    }

    void sourceWords() {
        QCOMPARE(wireWord(SerialSource::sunmiSn), u"sunmi_sn"_s);
        QCOMPARE(wireWord(SerialSource::androidId), u"android_id"_s);
        QCOMPARE(wireWord(SerialSource::windowsMachine), u"windows_machine"_s);
        QCOMPARE(wireWord(SerialSource::random), u"random"_s);
        QCOMPARE(serialSourceFromWire(u"android_id"_s), SerialSource::androidId);
        // Reading a word back is exact: neither another case nor a trailing space is forgiven.
        QVERIFY(!serialSourceFromWire(u"Random"_s));
        QVERIFY(!serialSourceFromWire(u"random "_s));
    }
};

QTEST_GUILESS_MAIN(TestDeviceSerial)
#include "tst_device_serial.moc"
