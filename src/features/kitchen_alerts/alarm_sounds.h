#pragma once

// The two alert sounds, made on the till rather than shipped: the order alarm for a call-centre
// order that waits to be accepted and the plate chime for a plate just ready at the pass. Each is
// a complete WAV file of 22,050 Hz mono 16-bit samples.

#include <QByteArray>

#include <vector>

namespace alarm_sounds {

inline constexpr int sampleRate = 22050;

// One tone at `frequency` Hz (0: a rest) for `seconds`, at `volume` (0 to 1), with a 10 ms linear
// rise and fall so it starts and ends without a click.
std::vector<int> tone(double frequency, double seconds, double volume, bool square = false);
// The samples in a WAV file: a 44-byte header, then each sample as a clamped little-endian Int16.
QByteArray wav(const std::vector<int> &samples);

// C6, G5, C6 in square tones: 14,553 samples, 29,150 bytes.
QByteArray orderAlarmWav();
// E5 then B5 in sine tones: half a second, 22,094 bytes.
QByteArray plateChimeWav();

} // namespace alarm_sounds
