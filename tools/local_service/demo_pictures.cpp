/*
 * Draws a picture from nothing but its name, and points the menu's relative picture paths at the
 * running service. The two jobs share no state: the menu is taken by value and rewritten in place
 * by a recursive walk, while the drawing hashes the name to choose its colours.
 */
#include "local_service/demo_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QRegularExpression>

#include <cmath>

namespace local_service {

namespace {
constexpr int side = 240;
// The demo data is ours and shallow; the bound only keeps a mistaken file from recursing deep.
constexpr int deepest = 16;

void rewrite(nlohmann::ordered_json &value, const std::string &origin, int depth) {
    if (depth > deepest) return;
    if (value.is_array()) {
        for (auto &element : value)
            rewrite(element, origin, depth + 1);
        return;
    }
    if (!value.is_object()) return;
    for (auto &[key, element] : value.items()) {
        if (key == "image_url" && element.is_string()) {
            const std::string path = element.get<std::string>();
            if (!path.empty() && path.front() == '/') element = origin + path;
        } else {
            rewrite(element, origin, depth + 1);
        }
    }
}
} // namespace

QByteArray demoPicture(const QString &name) {
    static const QRegularExpression allowed(QStringLiteral("^[a-z0-9-]+\\.png$"));
    if (!allowed.match(name).hasMatch()) return {};
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    // The casts matter where char is signed, as a negative byte could give a negative hue. Bytes 1
    // and 200 make 456, so hue 96.
    const int hue = (quint8(digest[0]) * 256 + quint8(digest[1])) % 360;
    const QColor back = QColor::fromHsv(hue, 60, 245);
    const QColor disc = QColor::fromHsv(hue, 170, 215);
    const QColor rim = QColor::fromHsv((hue + 30) % 360, 200, 170);
    QImage picture(side, side, QImage::Format_RGB32);
    const double centre = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double distance = std::hypot(x - centre, y - centre);
            // At side 240 the disc ends 79.2 pixels from the centre and the rim at 91.2.
            line[x] = distance < side * 0.33 ? disc.rgb() : distance < side * 0.38 ? rim.rgb() : back.rgb();
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

nlohmann::ordered_json withPictureAddresses(nlohmann::ordered_json menu, const QString &origin) {
    rewrite(menu, origin.toStdString(), 0);
    return menu;
}

} // namespace local_service
