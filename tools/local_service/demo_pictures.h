#pragma once

// The demo menu's pictures. The demo data names them by a path under "/pictures/" on the local
// service itself; the bundle turns each such path into an address on the port the service listens
// on, and the service draws the picture when the till asks for it, so the demo needs no files.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

namespace local_service {

inline const QString picturesRoot = QStringLiteral("/pictures/");

// A PNG for a path under `picturesRoot` ("margherita.png"): a disc on a soft square, in colours
// taken from the name, so each picture looks its own and the same on every start. Empty for a name
// that is not lower-case letters, digits and dashes followed by ".png".
QByteArray demoPicture(const QString &name);

// The menu with every "image_url" that starts with "/" made an address on `origin`
// ("http://127.0.0.1:8787").
nlohmann::ordered_json withPictureAddresses(nlohmann::ordered_json menu, const QString &origin);

} // namespace local_service
