/*
 * Saves the window's placement as a fixed binary record and turns it back into geometry and state
 * at the next start. NormalGeometryTracker supplies the normal rectangle, which a maximised
 * window's own geometry no longer tells. SaveWindowPlacement encodes the record;
 * RestoreWindowPlacement decodes it or falls back to firstPlacement. Restoring has to come before
 * ShowWindowFitted, which reads the window's state and frame to choose how to show it.
 */
#include "runner/window_placement.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <algorithm>

namespace {
// How far a window may overhang the work area before it opens maximised instead.
constexpr int overhangAllowance = 16;
} // namespace

QByteArray WindowPlacement::encode() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Eleven 4-byte fields make the 44 bytes. decode() reads them in this same order, so the two
    // must change together.
    out << length << flags << showCmd;
    out << qint32(minPosition.x()) << qint32(minPosition.y());
    out << qint32(maxPosition.x()) << qint32(maxPosition.y());
    // Right and bottom are computed because QRect::right() is one less: left 10 and width 1366
    // store 1376, where right() gives 1375.
    out << qint32(normalPosition.left()) << qint32(normalPosition.top())
        << qint32(normalPosition.left() + normalPosition.width())
        << qint32(normalPosition.top() + normalPosition.height());
    return bytes;
}

std::optional<WindowPlacement> WindowPlacement::decode(const QVariant &stored) {
    // A value that was never stored ends here too, which sends RestoreWindowPlacement to the first
    // placement.
    if (stored.typeId() != QMetaType::QByteArray) return std::nullopt;
    const QByteArray bytes = stored.toByteArray();
    if (bytes.size() != recordSize) return std::nullopt;

    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    WindowPlacement record;
    qint32 minX, minY, maxX, maxY, left, top, right, bottom;
    in >> record.length >> record.flags >> record.showCmd >> minX >> minY >> maxX >> maxY >> left >> top >>
        right >> bottom;
    if (in.status() != QDataStream::Ok || record.length != recordSize) return std::nullopt;
    if (record.showCmd != showNormal && record.showCmd != showMinimized && record.showCmd != showMaximized)
        return std::nullopt;
    record.minPosition = {minX, minY};
    record.maxPosition = {maxX, maxY};
    record.normalPosition = QRect(QPoint(left, top), QSize(right - left, bottom - top));
    return record;
}

WindowPlacement placementOf(Qt::WindowStates states, const QRect &normalGeometry) {
    WindowPlacement record;
    record.normalPosition = normalGeometry;
    if (states & Qt::WindowMinimized) {
        record.showCmd = WindowPlacement::showMinimized;
        // Minimised wins when both states are set; the flag keeps the maximised part.
        if (states & Qt::WindowMaximized) record.flags = WindowPlacement::restoreToMaximized;
    } else if (states & Qt::WindowMaximized) {
        record.showCmd = WindowPlacement::showMaximized;
    }
    return record;
}

// With a work area 1920 wide from x 0, a 1366-wide window at x 570 has its right edge at 1935,
// exactly 16 past 1919, and opens normally; at x 571 it opens maximised.
bool showsMaximised(Qt::WindowStates states, const QRect &windowRect, const std::optional<QRect> &workArea) {
    if (states & Qt::WindowMaximized) return true;
    if (!workArea) return false;
    // Only the right and bottom edges count: a window reaching past the left or top edge stays where
    // it was put.
    return windowRect.width() > workArea->width() + overhangAllowance ||
           windowRect.height() > workArea->height() + overhangAllowance ||
           windowRect.bottom() > workArea->bottom() + overhangAllowance ||
           windowRect.right() > workArea->right() + overhangAllowance;
}

FirstPlacement firstPlacement(const QRect &created, const QRect &workArea, const QMargins &frame) {
    // The geometry leaves out the frame, so the frame's margins come off the work area first. If
    // nothing remains, the created rectangle is returned as it is.
    const QRect room = workArea.marginsRemoved(frame);
    if (room.isEmpty()) return {.geometry = created};
    // A window as large as the work area is maximised: its frame, not known before it first shows on
    // some systems, could only push its foot off the screen. It is also cut to the work area, so it
    // fits where nothing maximises it and comes back from maximised inside the screen.
    const bool maximised = created.width() >= room.width() || created.height() >= room.height();
    const QSize size = created.size().boundedTo(room.size());
    // The size is already cut to the room, so the upper limit is not below the lower one, as
    // std::clamp requires. In a room 1920 wide from 0, a 1366-wide window may start no further
    // than 1919 - 1366 + 1 = 554: x 10 stays, x 700 becomes 554.
    const int x = std::clamp(created.x(), room.left(), room.right() - size.width() + 1);
    const int y = std::clamp(created.y(), room.top(), room.bottom() - size.height() + 1);
    return {.geometry = QRect(QPoint(x, y), size), .maximised = maximised};
}

NormalGeometryTracker::NormalGeometryTracker(QWindow *window)
    : QObject(window), m_window(window), m_geometry(window->geometry()) {
    connect(window, &QWindow::xChanged, this, &NormalGeometryTracker::update);
    connect(window, &QWindow::yChanged, this, &NormalGeometryTracker::update);
    connect(window, &QWindow::widthChanged, this, &NormalGeometryTracker::update);
    connect(window, &QWindow::heightChanged, this, &NormalGeometryTracker::update);
}

void NormalGeometryTracker::update() {
    // Minimised, maximised and full screen all fail this test, so the last normal rectangle
    // survives them.
    if (m_window->windowStates() == Qt::WindowNoState) m_geometry = m_window->geometry();
}

void SaveWindowPlacement(QSettings &settings, const NormalGeometryTracker &window) {
    WindowPlacement record = placementOf(window.window().windowStates(), window.geometry());
    // Restoring reads only showCmd, so a window minimised from maximised comes back normal,
    // although the flag is still written.
    if (record.showCmd == WindowPlacement::showMinimized) record.showCmd = WindowPlacement::showNormal;
    settings.setValue(QLatin1String(windowPlacementValue), record.encode());
}

void RestoreWindowPlacement(const QSettings &settings, NormalGeometryTracker &window) {
    const auto record = WindowPlacement::decode(settings.value(QLatin1String(windowPlacementValue)));
    if (!record) {
        QWindow &shown = window.window();
        QScreen *screen = shown.screen();
        // Without a screen there is no work area to fit, and the created geometry stands.
        if (!screen) return;
        const FirstPlacement first =
            firstPlacement(shown.geometry(), screen->availableGeometry(), shown.frameMargins());
        shown.setGeometry(first.geometry);
        window.remember(first.geometry);
        if (first.maximised) shown.setWindowStates(Qt::WindowMaximized);
        return;
    }
    // The rectangle is set before the state, so a maximised window has it to go back to.
    window.window().setGeometry(record->normalPosition);
    window.remember(record->normalPosition);
    window.window().setWindowStates(record->showCmd == WindowPlacement::showMaximized ? Qt::WindowMaximized
                                                                                      : Qt::WindowNoState);
}

void ShowWindowFitted(QWindow &window) {
    const QRect windowRect = window.frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(windowRect.center());
    // The centre can lie on no screen, for instance when the stored position belongs to a monitor
    // since unplugged.
    if (!screen) screen = window.screen();
    const std::optional<QRect> workArea =
        screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    if (showsMaximised(window.windowStates(), windowRect, workArea))
        window.showMaximized();
    else
        window.showNormal();
}
