#pragma once

// Hands a link to the desktop's URL opener. The program is started directly with the link as
// its one argument, never through a shell, and is not waited for. Tests put a fake in its place.

#include <QString>

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True once the opener has started for `url`; false when it could not be started.
    virtual bool launch(const QString &url) = 0;
};

class DesktopUrlLauncher : public UrlLauncher {
public:
    bool launch(const QString &url) override;
};

// The launcher the helpers use: the desktop's, unless a test has put another in place.
UrlLauncher &urlLauncher();
// Puts `launcher` in place until it is set back to nullptr (the desktop's again).
void setUrlLauncher(UrlLauncher *launcher);
