#pragma once

// A printer of this till: what it prints (its role), how the till reaches it (its transport), its
// paper and what it does at the end of a job. The till keeps them in the local_printers table; the
// same record is also read from JSON (the list that earlier versions kept in the secure store) and
// from the branch's printers on the service.

#include "data/db/device_tables.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>

class PrinterRole {
public:
    enum Value { receipt, kitchen, invoice };

    constexpr PrinterRole(Value value = receipt) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The word kept in JSON and in the database.
    QString wire() const;
    QString label() const;

    // The role kept under `word`; receipt for any other word.
    static PrinterRole from(QStringView word);
    // As above for a JSON value; receipt also for a value that is not text.
    static PrinterRole from(const nlohmann::ordered_json &value);

private:
    Value m_value;
};

class PrintTransport {
public:
    enum Value { browser, network, bluetooth, usb, sunmiCloud, sunmiInner, zcsInner };

    constexpr PrintTransport(Value value = network) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The word kept in JSON and in the database.
    QString wire() const;
    QString label() const;
    // Whether this till can print this way. Nothing answers the Bluetooth and built-in printer
    // channels on a desktop till; "usb" is the system's print spooler.
    bool availableOn() const;

    // The transport kept under `word`; network for any other word.
    static PrintTransport from(QStringView word);
    // As above for a JSON value; network also for a value that is not text.
    static PrintTransport from(const nlohmann::ordered_json &value);

private:
    Value m_value;
};

// A printer JSON that cannot be read: not JSON at all, or a value of the wrong type (an "id" that
// is not text, a "port" that is text). Missing and null values are no error: they take defaults.
class UnreadablePrinterJson : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LocalPrinter {
    // "server-" and the service's id for a printer adopted from the branch; never changes.
    QString id{};
    QString name = QStringLiteral("Printer");
    PrinterRole role = PrinterRole::receipt;
    PrintTransport transport = PrintTransport::network;
    // "58mm", "80mm" or "a4".
    QString paper = QStringLiteral("80mm");
    std::optional<QString> host{};
    std::int64_t port = 9100;
    std::optional<QString> mac{};
    // The spooler's name of the printer.
    std::optional<QString> queue{};
    std::int64_t copies = 1;
    bool cutPaper = true;
    bool openDrawer = false;
    bool isDefault = true;
    std::optional<std::int64_t> serverPrinterId{};

    bool operator==(const LocalPrinter &) const = default;

    // All fourteen keys, absent values as null.
    nlohmann::ordered_json toJson() const;
    // Throws UnreadablePrinterJson for a value of the wrong type and for an object without a text "id".
    static LocalPrinter fromJson(const nlohmann::ordered_json &json);
    // A list as toJson wrote it, inside a JSON array; elements that are not objects are skipped and
    // anything but an array is an empty list. Throws UnreadablePrinterJson when the text is not
    // JSON or an element does not read.
    static QList<LocalPrinter> decode(const QString &text);

    LocalPrintersCompanion toRow() const;
    static LocalPrinter fromRow(const LocalPrinterRow &row);
    // One entry of the branch's printer list on the service. Values of the wrong type take their
    // defaults.
    static LocalPrinter fromServer(const nlohmann::ordered_json &entry);

    LocalPrinter copyWith(bool isDefault) const;
    // Whether the till knows where to send a job: an address for a network printer, a MAC for a
    // Bluetooth one, a spooler name for a "usb" one.
    bool isComplete() const;
    // The address in a few words, for lists and the test page.
    QString where() const;
};

// The kitchen paper the service should lay its kitchen tickets out for ("80mm", "58mm;nocut"):
// that of the default complete kitchen printer, else the first complete one; none when there is no
// such printer or its paper is neither "80mm" nor "58mm".
std::optional<QString> kitchenRollOf(const QList<LocalPrinter> &printers);
