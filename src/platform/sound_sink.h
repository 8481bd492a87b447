#pragma once

// Where the till's short alert sounds go: a complete WAV file held in memory, played at once and
// in the background. A new sound cuts off the one still playing, so several alerts started in the
// same instant are heard as one.

#include "core/registry.h"

#include <QAudioDevice>
#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class QAudioSink;
class QBuffer;

class SoundSink {
public:
    virtual ~SoundSink() = default;
    // `wav`: RIFF/WAVE, PCM, 22,050 Hz, one channel, 16-bit samples. Never fails to the caller.
    virtual void play(const QByteArray &wav) = 0;
    // Stops what this process is playing; nothing when nothing plays.
    virtual void stop() = 0;
};

// Qt Multimedia's audio output. A machine without an output device (or one that cannot take the
// format) plays nothing; it is looked for again at each sound until one is found, so a speaker
// plugged in later rings.
class AudioOutputSink final : public SoundSink {
public:
    // Gives the output to play on; the system's default one unless a test gives its own.
    using OutputFinder = std::function<QAudioDevice()>;

    explicit AudioOutputSink(OutputFinder findOutput = {});
    ~AudioOutputSink() override;

    void play(const QByteArray &wav) override;
    void stop() override;

private:
    bool ready();
    void release();

    OutputFinder m_findOutput;
    std::optional<QAudioDevice> m_output;
    bool m_toldMissing = false;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<QBuffer> m_buffer;
};

inline const Provider<SoundSink> soundSinkProvider{"soundSink", [](Registry &) -> std::unique_ptr<SoundSink> {
                                                       return std::make_unique<AudioOutputSink>();
                                                   }};
