#include "platform/sound_sink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QLoggingCategory>
#include <QMediaDevices>

namespace {
Q_LOGGING_CATEGORY(lcSoundSink, "tavrilo.platform.sound")

// The samples follow the 44-byte header of the files the till builds.
constexpr qsizetype wavHeaderBytes = 44;

QAudioFormat alertFormat() {
    QAudioFormat format;
    format.setSampleRate(22050);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}
} // namespace

AudioOutputSink::AudioOutputSink() = default;

AudioOutputSink::~AudioOutputSink() { release(); }

bool AudioOutputSink::ready() {
    if (m_output == Output::unknown) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        m_output =
            !device.isNull() && device.isFormatSupported(alertFormat()) ? Output::usable : Output::missing;
        if (m_output == Output::missing) qCInfo(lcSoundSink) << "no audio output takes the alert sounds";
    }
    return m_output == Output::usable;
}

void AudioOutputSink::release() {
    if (m_sink) m_sink->stop();
    m_sink.reset();
    m_buffer.reset();
}

void AudioOutputSink::play(const QByteArray &wav) {
    if (wav.size() <= wavHeaderBytes || !ready()) return;
    release();
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(wav.mid(wavHeaderBytes));
    if (!m_buffer->open(QIODevice::ReadOnly)) {
        m_buffer.reset();
        return;
    }
    m_sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), alertFormat());
    // Played out: the device is given back rather than held open on silence.
    QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                     [sink = m_sink.get()](QAudio::State state) {
                         if (state == QAudio::IdleState) sink->stop();
                     });
    m_sink->start(m_buffer.get());
}

void AudioOutputSink::stop() {
    if (m_output != Output::usable) return;
    release();
}
