#pragma once

// The self-update dialog: downloads the update with its progress, checks it and hands it to the
// platform, or shows why it could not. It refuses while a sale is on the till. Closing it ("Stop",
// "Close") stops a download under way, which then ends as stopped and leaves no file behind.

#include "features/support/app_update.h"
#include "features/support/self_updater.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QQuickItem;
class Registry;

class SelfUpdateDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSelfUpdate")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(QString percent READ percent NOTIFY stateChanged)
    Q_PROPERTY(bool installing READ installing NOTIFY stateChanged)
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString done READ done NOTIFY stateChanged)
public:
    static inline const QString cartMessage =
        QStringLiteral("Finish or hold the sale on the till first, then update.");

    struct State {
        std::optional<double> progress{};
        bool installing = false;
        bool running = false;
        std::optional<QString> error{};
        // What the platform said once the checked file was handed over.
        std::optional<QString> done{};
    };

    SelfUpdateDialogController(Registry &registry, AppUpdate update, QObject *parent = nullptr);
    ~SelfUpdateDialogController() override;

    const State &state() const { return m_state; }
    QString title() const { return QStringLiteral("Tavrilo ") + m_update.label(); }
    bool hasProgress() const { return m_state.progress.has_value(); }
    double progress() const { return m_state.progress.value_or(0); }
    // The progress in whole percent, half away from zero, and "%".
    QString percent() const;
    bool installing() const { return m_state.installing; }
    bool running() const { return m_state.running; }
    QString error() const { return m_state.error.value_or(QString()); }
    QString done() const { return m_state.done.value_or(QString()); }

    // After the dialog's first frame, and "Try again".
    Q_INVOKABLE void run();
    // "Stop", "Close" and any other closing of the dialog.
    Q_INVOKABLE void close();

signals:
    void stateChanged();
    void closeRequested();

private:
    QCoro::Task<> runOnce();
    void publish(State next);

    QPointer<Registry> m_registry;
    AppUpdate m_update;
    DownloadStop m_stop;
    State m_state;
};

// Opens the dialog over the window of `context`; a tap outside does not close it. Throws
// std::invalid_argument when `context` is not shown in a window.
void openSelfUpdateDialog(QQuickItem *context, const AppUpdate &update);
