#pragma once

// The platform's installer step for tests: it records every file handed over and answers as the
// till's own step does, so the dialog shows what the person at the till would read.

#include "platform/installer_launcher.h"

#include <QStringList>

class RecordingLauncher final : public InstallerLauncher {
public:
    QStringList launched;
    QString launch(const QString &file) override {
        launched.append(file);
        return ManualInstall().launch(file);
    }
};
