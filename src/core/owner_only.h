#pragma once

// Files and folders that hold the till's data on this computer are the owner's alone.

#include <QString>

// Takes every right of group and others from the file or folder at `path`; the owner's rights stay
// as they are, so one made read-only stays read-only. True when nobody else has any right left
// (also when there was nothing to take).
bool closeToOthers(const QString &path);
