#pragma once

// What a till shortcut key asks of a part of the till screen that owns the control it acts on: the
// menu browser focuses its search, the main action pays or holds. One broadcast per registry; a
// listener that was not there when an intent went out never hears it.

#include "core/registry.h"

#include <QObject>

#include <memory>

enum class TillIntent { pay, focusSearch, hold };

class TillIntents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Delivers `intent` to every current listener; nothing once closed.
    void send(TillIntent intent);
    void dispose() { m_closed = true; }
    bool isClosed() const { return m_closed; }

signals:
    void intent(TillIntent intent);

private:
    bool m_closed = false;
};

std::unique_ptr<TillIntents> buildTillIntents(Registry &registry);
inline const Provider<TillIntents> tillIntentsProvider{"tillIntents", buildTillIntents};
