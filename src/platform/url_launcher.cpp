/*
 * Starts links through xdg-open and keeps the process-wide choice of launcher.
 */
#include "platform/url_launcher.h"

#include <QProcess>
#include <QStringList>

namespace {
// Not owned: whoever sets it keeps it alive until it is set back to nullptr.
UrlLauncher *g_override = nullptr;
} // namespace

bool DesktopUrlLauncher::launch(const QString &url) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{url});
}

UrlLauncher &urlLauncher() {
    static DesktopUrlLauncher desktop;
    return g_override ? *g_override : desktop;
}

void setUrlLauncher(UrlLauncher *launcher) { g_override = launcher; }
