#pragma once

// The four tones of notices and inline messages.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

enum class NoticeTone { info, success, warning, danger };

// "NoticeTone.info", "NoticeTone.success", ...
QString toString(NoticeTone tone);

// The same tones, in the same order, as QML reads them: `NoticeTone.Success`. QML only finds
// enum values whose names start with a capital.
namespace NoticeTones {
Q_NAMESPACE
QML_NAMED_ELEMENT(NoticeTone)

enum Value { Info, Success, Warning, Danger };
Q_ENUM_NS(Value)
} // namespace NoticeTones
