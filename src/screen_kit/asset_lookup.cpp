/*
 * Turns a relative asset path into a qrc URL when such a resource file exists.
 */
#include "screen_kit/asset_lookup.h"

#include <QFileInfo>

QUrl AssetLookup::find(const QString &path) {
    // Two dots are refused anywhere, even inside a name such as a..b.png.
    if (path.isEmpty() || path.contains(QLatin1String(".."))) return {};
    const QString resource = QStringLiteral(":/qt/qml/Tavrilo/screen_kit/") + path;
    return QFileInfo(resource).isFile() ? QUrl(QStringLiteral("qrc") + resource) : QUrl();
}
