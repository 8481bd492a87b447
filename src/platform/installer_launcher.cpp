/*
 * Builds the sentence around the given path without touching the file.
 */
#include "platform/installer_launcher.h"

QString ManualInstall::launch(const QString &file) {
    return QStringLiteral("The update is downloaded and checked: %1. Install it, then start Tavrilo again.")
        .arg(file);
}
