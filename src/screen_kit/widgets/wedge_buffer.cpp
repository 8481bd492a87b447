/*
 * Gathers typed characters into a burst that lasts until a long pause, a submit or a reset, and
 * offers two stateless helpers for scanned text.
 */
#include "screen_kit/widgets/wedge_buffer.h"

void WedgeBuffer::character(const QString &typed, UtcTime at) {
    // A gap of exactly 60 ms still joins the burst, in step with continues(); 61 ms starts over.
    if (m_last && at - *m_last > longestGap) m_text.clear();
    m_last = at;
    m_text += typed;
}

std::optional<ScanBurst> WedgeBuffer::submit() {
    std::optional<ScanBurst> burst;
    if (m_text.size() >= shortestBurst) burst = ScanBurst{m_text};
    reset();
    return burst;
}

void WedgeBuffer::reset() {
    m_text.clear();
    m_last.reset();
}

QString normaliseScan(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() > 0x1F && c.unicode() != 0x7F) kept += c;
    return kept.trimmed();
}

bool looksLikeBarcode(const QString &text) {
    if (text.size() < 8) return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}
