#pragma once

// A window placement as the host stores it, with only the show state and the normal rectangle set.

#include "runner/window_placement.h"

#include <QMetaType>
#include <QRect>

inline WindowPlacement placementRecord(quint32 showCmd, const QRect &normal) {
    WindowPlacement placement;
    placement.showCmd = showCmd;
    placement.normalPosition = normal;
    return placement;
}

Q_DECLARE_METATYPE(WindowPlacement)
