#pragma once

// A sound sink that keeps what it was asked to play and counts the stops.

#include "platform/sound_sink.h"

#include <QList>

class FakeSoundSink final : public SoundSink {
public:
    void play(const QByteArray &wav) override { played.append(wav); }
    void stop() override { ++stops; }

    QList<QByteArray> played;
    int stops = 0;
};
