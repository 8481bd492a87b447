#pragma once

// What a printer is doing, in the words the cashier sees, and the one failure every way of
// reaching a printer raises.

#include <QString>
#include <QStringView>

#include <exception>
#include <optional>
#include <string>

class PrinterStatus {
public:
    enum Value {
        ready,
        paperOut,
        coverOpen,
        overheated,
        cutterJammed,
        unreachable,
        paused,
        notBonded,
        notPermitted,
        unavailable,
        unsupported,
        unknown
    };

    constexpr PrinterStatus(Value value = unknown) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // The sentence shown for this state.
    QString message() const;
    // The enumerator's name, for diagnostics ("paperOut").
    QString name() const;

    // The status words the device channels answer; unknown for any other word.
    static PrinterStatus from(QStringView word);

private:
    Value m_value;
};

class PrintFailure : public std::exception {
public:
    explicit PrintFailure(PrinterStatus status, std::optional<QString> message = std::nullopt);

    PrinterStatus status() const { return m_status; }
    const std::optional<QString> &message() const { return m_message; }
    // The message, or the status's own when there is none.
    QString sentence() const;
    // "PrintFailure(unreachable: Not reachable)".
    QString text() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    // Bytes went out but not all of them reached the printer.
    static QString cutShortMessage();

private:
    PrinterStatus m_status;
    std::optional<QString> m_message;
    std::string m_what;
};
