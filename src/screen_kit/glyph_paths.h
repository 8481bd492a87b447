#pragma once

// The outlines of the kit's line icons by name, kept once for the program: a board of cards shows
// an icon on each of its steps, and each icon holding the whole table of its own cost a table
// made per icon.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class GlyphPaths : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The icon's SVG path data on a 24 grid; empty for a name the kit does not draw.
    Q_INVOKABLE static QString of(const QString &name);
};
