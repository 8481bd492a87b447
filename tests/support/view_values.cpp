/*
 * Sends values and method calls through a short-lived QJSEngine, so they undergo the conversions
 * between C++ and JavaScript that QML applies.
 */
#include "support/view_values.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJSValueList>

QVariant asViewHolds(const QVariant &value) {
    QJSEngine engine;
    return engine.toScriptValue(value).toVariant();
}

bool callAsView(QObject *target, const char *method, const QVariantList &arguments) {
    QJSEngine engine;
    // The engine must not take the target for its own and delete it.
    QJSEngine::setObjectOwnership(target, QJSEngine::CppOwnership);
    const QJSValue object = engine.newQObject(target);
    const QJSValue function = object.property(QString::fromLatin1(method));
    // A name the meta-object does not expose reads as undefined and ends here.
    if (!function.isCallable()) return false;
    QJSValueList values;
    for (const QVariant &argument : arguments)
        values.append(engine.toScriptValue(argument));
    // An exception thrown in the script call comes back as an error value.
    return !function.callWithInstance(object, values).isError();
}
