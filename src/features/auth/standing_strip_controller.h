#pragma once

// The one-line strip that warns of a condition endangering selling or sending sales: the
// device's date is behind the service's time, the session must be resumed by signing in again,
// or the till has not reached the service for a day or more. When none applies it takes no
// space. The choice is a pure function of a small input record, worked out again whenever an
// input changes.
//
// The inputs come from the trusted clock, the session, the session-refused flag and the link
// monitor of the current registry, read when the strip is made and again whenever the session,
// the refused flag, the link or the newest server time changes. Time alone changes the line too
// (the device catches up with the service's time; a day away passes), so a timer reads them again
// at the next such moment.

#include "core/date_time.h"
#include "core/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the strip reads: the trusted clock, the session, the session-refused flag and the link.
struct StandingInputs {
    bool rolledBack = false;
    // Time since the newest server time; none when no server time has ever been seen.
    std::optional<Microseconds> awayFor;
    bool hasSession = false;
    bool offlineSession = false;
    QString role;
    QString email;
    bool sessionRefused = false;
    bool online = true;

    bool operator==(const StandingInputs &) const = default;
};

enum class Say { clock, resume, away };

struct StandingLine {
    Say say = Say::clock;
    // A glyph name of the kit's `Glyph`.
    QString icon;
    QString text;
    bool urgent = false;
    // For `resume`: the sheet opens with the session's e-mail, refused unless it is offline.
    QString email;
    bool refused = false;

    bool operator==(const StandingLine &) const = default;
};

class StandingStripController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY stateChanged)
    Q_PROPERTY(QString say READ sayName NOTIFY stateChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    Q_PROPERTY(bool urgent READ urgent NOTIFY stateChanged)
public:
    explicit StandingStripController(QObject *parent = nullptr);
    ~StandingStripController() override;

    // The first matching rule: clock, then resume, then away; none otherwise.
    static std::optional<StandingLine> choose(const StandingInputs &inputs);

    void setInputs(const StandingInputs &inputs);
    const StandingInputs &inputs() const { return m_inputs; }
    const std::optional<StandingLine> &line() const { return m_line; }

    bool shown() const { return m_line.has_value(); }
    QString sayName() const;
    QString icon() const { return m_line ? m_line->icon : QString(); }
    QString text() const { return m_line ? m_line->text : QString(); }
    bool urgent() const { return m_line && m_line->urgent; }

    // Only the resume line reacts to a tap.
    Q_INVOKABLE void tap();

signals:
    void stateChanged();
    // The set-up screens open their resume sheet on this.
    void resumeRequested(const QString &email, bool refused);

private:
    friend class TestStandingStrip;

    // A duration as words: whole hours under a day, else whole days ("1 hour", "3 days").
    static QString plainly(Microseconds duration);
    // How long until time alone can change the line: the device reaches 600 s behind the newest
    // server time, or the time away reaches its next whole day. None before any server time.
    static std::optional<Microseconds> untilTimeChangesIt(UtcTime device,
                                                          std::optional<UtcTime> newestServerTime);

    void readRegistry();
    void armBoundary(UtcTime device, std::optional<UtcTime> newestServerTime);

    QPointer<Registry> m_registry;
    StandingInputs m_inputs;
    std::optional<StandingLine> m_line;
    // Single shot, at the next moment time alone changes the line.
    QTimer m_boundary;
};
