#pragma once

// Short feedback for the cashier ("Menu updated.", "Copied."): a floating bar at the foot of the
// window. Controllers reach the messenger of the current generation through
// `noticeMessengerProvider`; QML screens through the `Notices` singleton. The window's
// `NoticeHost` shows what the messenger holds. At most one notice is shown: a new one replaces
// the old one at once instead of queueing behind it.

#include "core/registry.h"
#include "screen_kit/notices/notice_tone.h"

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class NoticeMessenger : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("reached through Notices.messenger")
    Q_PROPERTY(bool shown READ shown NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(int tone READ toneValue NOTIFY stateChanged)
    // Counts every notice shown, so a view can tell a replacement from the same notice.
    Q_PROPERTY(int serial READ serial NOTIFY stateChanged)
public:
    struct State {
        bool shown = false;
        QString message;
        NoticeTone tone = NoticeTone::info;
        std::chrono::milliseconds duration{0};
        int serial = 0;
    };

    explicit NoticeMessenger(QObject *parent = nullptr);
    ~NoticeMessenger() override;

    // Without a duration the notice stays as long as `durationFor(message)` says.
    void showNotice(const QString &message, NoticeTone tone = NoticeTone::info,
                    std::optional<std::chrono::milliseconds> duration = std::nullopt);
    // The close button: the notice goes at once.
    Q_INVOKABLE void dismiss();

    // 4 s, or 7 s for a message longer than 90 UTF-16 code units.
    static std::chrono::milliseconds durationFor(const QString &message);
    // Centred 460 wide on a window of at least 508, else 12 from the sides; 24 from the foot
    // when the sides are wider than 12, else 12; nothing above.
    static QMarginsF marginsFor(double windowWidth);

    const State &state() const { return m_state; }
    bool shown() const { return m_state.shown; }
    QString message() const { return m_state.message; }
    NoticeTone tone() const { return m_state.tone; }
    int toneValue() const { return int(m_state.tone); }
    int serial() const { return m_state.serial; }

signals:
    void stateChanged();

private:
    void publish(State next);

    State m_state;
    QTimer m_timer;
};

inline const Provider<NoticeMessenger> noticeMessengerProvider{
    "noticeMessenger", [](Registry &) { return std::make_unique<NoticeMessenger>(); }};

// The messenger of the current generation as QML sees it: `Notices.showNotice("Copied.",
// NoticeTone.Success)`. It follows each new registry; with none there is no messenger and a
// notice asked for then is dropped.
class Notices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(NoticeMessenger *messenger READ messenger NOTIFY messengerChanged)
    // How much of the window's foot holds controls a notice must not cover (the compact till's cart
    // strip with its main action): the notice floats that much higher. 0 when none.
    Q_PROPERTY(qreal keepClear READ keepClear WRITE setKeepClear NOTIFY keepClearChanged)
public:
    explicit Notices(QObject *parent = nullptr);
    ~Notices() override;

    NoticeMessenger *messenger() const { return m_messenger; }
    qreal keepClear() const { return m_keepClear; }
    void setKeepClear(qreal height);

    // A negative duration leaves it to the length of the message.
    Q_INVOKABLE void showNotice(const QString &message, int tone = NoticeTones::Info, int durationMs = -1);
    // The notice's margins in a window `windowWidth` wide: {left, top, right, bottom}.
    Q_INVOKABLE static QVariantMap margins(double windowWidth);

signals:
    void messengerChanged();
    void keepClearChanged();

private:
    void bind(Registry *registry);

    QPointer<NoticeMessenger> m_messenger;
    QMetaObject::Connection m_tornDown;
    qreal m_keepClear = 0;
};
