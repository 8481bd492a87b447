/*
 * Builds the alert sounds as whole WAV files in memory, sharing no state between calls. Each note
 * or rest becomes a run of plain int samples, the runs are strung together in playing order, and
 * the header goes in front as the samples are narrowed to 16 bits. Seconds turn into sample counts
 * in one place, at the same rate the header declares.
 */
#include "features/kitchen_alerts/alarm_sounds.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace alarm_sounds {

namespace {
// Rounded up from 220.5: 10 ms at the sample rate.
constexpr long long rampSamples = 221;

// The parameter type accepts only four-character tags, so "fmt " needs its trailing space; the
// closing zero is left out.
void putText(QByteArray &out, const char (&text)[5]) { out.append(text, 4); }

void putU32(QByteArray &out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putU16(QByteArray &out, std::uint16_t value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void join(std::vector<int> &into, const std::vector<int> &more) {
    into.insert(into.end(), more.begin(), more.end());
}
} // namespace

std::vector<int> tone(double frequency, double seconds, double volume, bool square) {
    // std::llround rounds halves away from zero, as the sample values do.
    const long long n = std::max(0LL, std::llround(seconds * sampleRate));
    // Half the length at most, so rise and fall never overlap: 100 samples get a ramp of 50.
    const long long ramp = std::min(n / 2, rampSamples);
    std::vector<int> samples;
    samples.reserve(std::size_t(n));
    for (long long i = 0; i < n; ++i) {
        if (frequency == 0) {
            samples.push_back(0);
            continue;
        }
        // Kept in this order of operations: the samples are compared bit for bit.
        double w = std::sin(((frequency * 6.283185307179586) * double(i)) / sampleRate);
        if (square) w = w >= 0 ? 1.0 : -1.0;
        // Distance to the nearer end over the ramp: 0 at both ends, full from 221 samples in. The
        // inner max keeps a one-sample tone from dividing by zero.
        const double e = std::min(1.0, double(std::min(i, n - 1 - i)) / double(std::max(ramp, 1LL)));
        samples.push_back(int(std::llround(((w * e) * volume) * 32767)));
    }
    return samples;
}

QByteArray wav(const std::vector<int> &samples) {
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    QByteArray out;
    out.reserve(qsizetype(44 + dataBytes));
    putText(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes.
    putU32(out, 36 + dataBytes);
    putText(out, "WAVE");
    putText(out, "fmt ");
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, 1);
    putU32(out, sampleRate);
    putU32(out, sampleRate * 2);
    putU16(out, 2);
    putU16(out, 16);
    putText(out, "data");
    putU32(out, dataBytes);
    for (const int sample : samples)
        putU16(out, std::uint16_t(std::int16_t(std::clamp(sample, -32768, 32767))));
    return out;
}

QByteArray orderAlarmWav() {
    std::vector<int> samples;
    join(samples, tone(1046.5, 0.16, 0.55, true));
    join(samples, tone(0, 0.06, 0.55, true));
    join(samples, tone(784, 0.16, 0.55, true));
    join(samples, tone(0, 0.06, 0.55, true));
    join(samples, tone(1046.5, 0.22, 0.55, true));
    return wav(samples);
}

QByteArray plateChimeWav() {
    std::vector<int> samples = tone(659.3, 0.18, 0.45);
    join(samples, tone(987.8, 0.32, 0.45));
    return wav(samples);
}

} // namespace alarm_sounds
