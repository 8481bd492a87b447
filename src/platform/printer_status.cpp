/*
 * Turns printer states into the cashier's sentence and a diagnostic name, maps channel words to
 * states and words the print failures. message and name index one table by the enumerator's value,
 * so a new state needs its row at the same position. A PrintFailure without a message of its own
 * speaks its status's sentence.
 */
#include "platform/printer_status.h"

#include "platform/spooler_texts.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// A null message means PrinterStatus::message must answer before it reads the table, as it does
// for paused.
struct StatusWords {
    const char *name;
    const char *message;
};

// In the order of the enumeration; "paused" speaks of the print system this till has.
const std::array<StatusWords, 12> statusWords{{
    {"ready", "Ready"},
    {"paperOut", "Out of paper"},
    {"coverOpen", "Cover open"},
    {"overheated", "Too hot \u2014 let it cool"},
    {"cutterJammed", "Cutter jammed"},
    {"unreachable", "Not reachable"},
    {"paused", nullptr},
    {"notBonded", "Not paired with this device"},
    {"notPermitted", "Tavrilo has not been allowed to use Bluetooth"},
    {"unavailable", "This device has no such printer"},
    {"unsupported", "This transport is not printed from here"},
    {"unknown", "Unknown"},
}};

} // namespace

QString PrinterStatus::message() const {
    if (m_value == paused) return spooler_texts::pausedStatus();
    return QString::fromUtf8(statusWords[m_value].message);
}

QString PrinterStatus::name() const { return QString::fromLatin1(statusWords[m_value].name); }

// Some words share a state: "no_black_mark" gives paperOut. Matching is exact, so "Ready" with a
// capital is unknown.
PrinterStatus PrinterStatus::from(QStringView word) {
    if (word == u"ready" || word == u"preparing") return ready;
    if (word == u"paper_out" || word == u"no_black_mark") return paperOut;
    if (word == u"cover_open") return coverOpen;
    if (word == u"overheated") return overheated;
    if (word == u"cutter_jammed") return cutterJammed;
    if (word == u"unreachable") return unreachable;
    if (word == u"paused") return paused;
    if (word == u"unavailable") return unavailable;
    return unknown;
}

// m_what is built from text(), which reads the other two members, so it must stay declared after
// them.
PrintFailure::PrintFailure(PrinterStatus status, std::optional<QString> message)
    : m_status(status), m_message(std::move(message)), m_what(text().toStdString()) {}

QString PrintFailure::sentence() const { return m_message ? *m_message : m_status.message(); }

QString PrintFailure::text() const {
    return u"PrintFailure("_s + m_status.name() + u": "_s + sentence() + u')';
}

QString PrintFailure::cutShortMessage() {
    return u"The receipt was cut short on its way to the printer. Print it again."_s;
}
