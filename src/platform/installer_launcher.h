#pragma once

// Hands a downloaded and checked installer of the till to the platform. On this platform the till
// does not run it: the package is installed by the person at the till (with the rights that takes),
// so the hand-over only says where the file is. Nothing is started and the till keeps running.
// Tests put a launcher of their own in the registry to see what was handed over.

#include "core/registry.h"

#include <QString>

#include <memory>

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // The sentence for the person at the till once `file` has been handed over.
    virtual QString launch(const QString &file) = 0;
};

// Starts nothing; tells where the file is and what to do with it.
class ManualInstall final : public InstallerLauncher {
public:
    QString launch(const QString &file) override;
};

inline const Provider<InstallerLauncher> installerLauncherProvider{
    "installerLauncher",
    [](Registry &) -> std::unique_ptr<InstallerLauncher> { return std::make_unique<ManualInstall>(); }};
