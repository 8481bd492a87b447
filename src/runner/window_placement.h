#pragma once

// The main window's placement, kept between runs as the 44-byte placement record of the Windows
// host, so both hosts read and write the same layout. Coordinates here are Qt's device-independent
// pixels.

#include <QByteArray>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

class QSettings;
class QWindow;

struct WindowPlacement {
    static constexpr quint32 recordSize = 44;
    static constexpr quint32 showNormal = 1;
    static constexpr quint32 showMinimized = 2;
    static constexpr quint32 showMaximized = 3;
    // Set when a minimised window goes back to maximised rather than to its normal rectangle.
    static constexpr quint32 restoreToMaximized = 0x2;

    quint32 length = recordSize;
    quint32 flags = 0;
    quint32 showCmd = showNormal;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    // Stored as left, top, right, bottom with right and bottom just outside the rectangle.
    QRect normalPosition;

    // Little-endian, exactly recordSize bytes.
    QByteArray encode() const;
    // Refuses anything but recordSize bytes of binary data whose length field is recordSize and
    // whose show command is normal, minimised or maximised.
    static std::optional<WindowPlacement> decode(const QVariant &stored);

    friend bool operator==(const WindowPlacement &, const WindowPlacement &) = default;
};

// Settings value that holds the record.
inline constexpr const char *windowPlacementValue = "WindowPlacement";

// The record describing a window in `states` whose normal rectangle is `normalGeometry`.
WindowPlacement placementOf(Qt::WindowStates states, const QRect &normalGeometry);

// Whether a window about to be shown at `windowRect` opens maximised: it was maximised, or it
// overhangs the work area's size, right or bottom edge by more than 16 pixels. Without a work area it
// opens normally.
bool showsMaximised(Qt::WindowStates states, const QRect &windowRect, const std::optional<QRect> &workArea);

// Where a window created at `created` first shows when no placement is stored: inside the work area
// with its frame, at most the size it was made; one that needs the whole work area or more opens maximised
// and is cut to the work area, so no part of the till (its foot above all) starts off the screen.
struct FirstPlacement {
    QRect geometry;
    bool maximised = false;
};
FirstPlacement firstPlacement(const QRect &created, const QRect &workArea, const QMargins &frame);

// Qt tells only where a window is now; the rectangle a maximised or minimised window goes back to is
// remembered here while the window is in its normal state.
class NormalGeometryTracker : public QObject {
    Q_OBJECT

public:
    explicit NormalGeometryTracker(QWindow *window);
    QWindow &window() const { return *m_window; }
    QRect geometry() const { return m_geometry; }
    // For a rectangle set together with another state: the geometry Qt reports for it may arrive only
    // after the window has left its normal state.
    void remember(const QRect &geometry) { m_geometry = geometry; }

private:
    void update();

    QWindow *m_window;
    QRect m_geometry;
};

// Writes the tracked window's placement; a minimised window is recorded as a normal one. Failures are
// silent.
void SaveWindowPlacement(QSettings &settings, const NormalGeometryTracker &window);
// Applies a valid stored placement to a tracked window that is not shown yet; without one the window
// takes its first placement on its screen's work area.
void RestoreWindowPlacement(const QSettings &settings, NormalGeometryTracker &window);
// Shows the window maximised or normally, see showsMaximised.
void ShowWindowFitted(QWindow &window);
