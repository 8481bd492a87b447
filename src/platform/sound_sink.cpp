/*
 * Plays one alert at a time by feeding the samples behind a WAV header to a QAudioSink. play first
 * needs ready to find an output, then replaces whatever is still sounding. The sink reads from
 * m_buffer while it plays, so release stops and destroys the sink before the buffer.
 */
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

// The WAV header is skipped unread, so files must really hold 22050 Hz mono 16-bit samples; others
// would sound wrong.
QAudioFormat alertFormat() {
    QAudioFormat format;
    format.setSampleRate(22050);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}
} // namespace

AudioOutputSink::AudioOutputSink(OutputFinder findOutput) : m_findOutput(std::move(findOutput)) {}

AudioOutputSink::~AudioOutputSink() { release(); }

// Only success is remembered. A missing output is looked for again on each call, but logged once.
bool AudioOutputSink::ready() {
    if (m_output) return true;
    const QAudioDevice device = m_findOutput ? m_findOutput() : QMediaDevices::defaultAudioOutput();
    if (!device.isNull() && device.isFormatSupported(alertFormat())) {
        m_output = device;
        return true;
    }
    if (!m_toldMissing) qCInfo(lcSoundSink) << "no audio output takes the alert sounds";
    m_toldMissing = true;
    return false;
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
    m_sink = std::make_unique<QAudioSink>(*m_output, alertFormat());
    // Played out: the device is given back rather than held open on silence.
    QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                     [sink = m_sink.get()](QAudio::State state) {
                         // Idle means the buffer has run out. Stopping changes the state again, to
                         // one this test ignores.
                         if (state == QAudio::IdleState) sink->stop();
                     });
    m_sink->start(m_buffer.get());
}

void AudioOutputSink::stop() {
    // play creates a sink only after ready has set m_output, so without one there is nothing to
    // release.
    if (!m_output) return;
    release();
}
