#pragma once

// A keyboard-wedge barcode scanner types a code's characters far faster than a cashier does. The
// buffer collects the characters of one such burst: a gap longer than a scanner leaves starts it
// afresh, and only a burst long enough to be a code counts when it ends.

#include "core/date_time.h"

#include <QString>

#include <chrono>
#include <optional>

// The text of one finished burst.
struct ScanBurst {
    QString text;
};

// Where a scanned code came from: typed by a keyboard-wedge scanner, or read by a scanner built
// into the device.
enum class ScanSource { wedge, hardware };

class WedgeBuffer {
public:
    static constexpr std::chrono::milliseconds longestGap{60};
    static constexpr int shortestBurst = 4;

    // Adds one character typed at `at`, after emptying the buffer when the previous one came more
    // than `longestGap` before.
    void character(const QString &typed, UtcTime at);
    // The burst when it is long enough, else none; the buffer is empty afterwards either way.
    std::optional<ScanBurst> submit();
    void reset();
    bool isEmpty() const { return m_text.isEmpty(); }
    // Whether a character typed at `at` would join the burst under way.
    bool continues(UtcTime at) const { return !m_text.isEmpty() && m_last && at - *m_last <= longestGap; }

private:
    QString m_text;
    std::optional<UtcTime> m_last;
};

// A code as a scanner's keys deliver it, without control characters (U+0000 to U+001F, U+007F) and
// without white space at either end.
QString normaliseScan(const QString &text);
// Eight digits or more and nothing else: what a product barcode looks like, so a short word typed
// fast is not taken for an unknown code.
bool looksLikeBarcode(const QString &text);
