#pragma once

// A rider phone's native side for tests: answers each method as the test scripted it (an invalid
// value, the "no handler" answer, for anything unscripted), logs every call, and sends the events
// the test gives it on the fixes channel.

#include "platform/rider_device.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class FakeRiderChannel : public RiderChannel {
public:
    using RiderChannel::RiderChannel;

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override {
        calls.append({method, arguments});
        co_return answers.value(method);
    }

    // Sends one event on the fixes channel.
    void send(const QVariant &value) { emit eventArrived(value); }
    void sendFix(double lat, double lng, QVariantMap more = {}) {
        more.insert(QStringLiteral("lat"), lat);
        more.insert(QStringLiteral("lng"), lng);
        send(more);
    }

    QStringList methods() const {
        QStringList out;
        for (const auto &call : calls)
            out.append(call.first);
        return out;
    }

    QMap<QString, QVariant> answers;
    QList<QPair<QString, QVariantMap>> calls;
};
