#pragma once

// Reasons for keeping the display awake: "incoming" while call-centre orders are polled, "pass"
// while the kitchen pass is. The platform is told only when the set goes from empty to held and
// back. On this platform the display follows the desktop's own power settings, so the default
// hook does nothing; the set still changes.

#include "core/registry.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class StayAwake {
public:
    // Called with true when the first reason is taken, with false when the last is given back.
    using Hook = std::function<QCoro::Task<>(bool held)>;

    explicit StayAwake(Hook hook = {});

    QCoro::Task<> acquire(QString reason);
    QCoro::Task<> release(QString reason);

    const QSet<QString> &reasons() const { return m_reasons; }

private:
    QCoro::Task<> tell();

    Hook m_hook;
    QSet<QString> m_reasons;
};

inline const Provider<StayAwake> stayAwakeProvider{"stayAwake",
                                                   [](Registry &) { return std::make_unique<StayAwake>(); }};
