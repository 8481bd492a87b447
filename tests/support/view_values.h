#pragma once

// Values as a QML view holds them. The script engine keeps every number as a double, so a view
// that holds a 64-bit id as a number holds another id past 2^53; these run a value (or a call)
// through the engine the way a view's binding or handler does, for tests that check what comes
// back.

#include <QObject>
#include <QVariant>
#include <QVariantList>

// `value` after a view has held it.
QVariant asViewHolds(const QVariant &value);

// Calls the invokable `method` of `target` with `arguments` as a view's handler does, each one
// held by the view first. False when the engine could not make the call.
bool callAsView(QObject *target, const char *method, const QVariantList &arguments);
