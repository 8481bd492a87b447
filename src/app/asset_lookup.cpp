/*
 * Turns a relative asset path into a qrc URL, empty when no such file is bundled.
 */
#include "app/asset_lookup.h"

#include <QFileInfo>

QUrl AssetLookup::find(const QString &path) {
    if (path.isEmpty() || path.contains(QLatin1String(".."))) return {};
    const QString resource = QStringLiteral(":/qt/qml/Tavrilo/app/") + path;
    return QFileInfo(resource).isFile() ? QUrl(QStringLiteral("qrc") + resource) : QUrl();
}
