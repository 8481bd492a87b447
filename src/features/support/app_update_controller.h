#pragma once

#include "core/registry.h"
#include "features/support/app_update.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class QQuickItem;
class RetryTimer;
class SelfUpdater;

// The version answer as the update screens show it, on the registry of the current generation.
// The banner's dismissal lives here, so it lasts as long as the till screen that holds it. While an
// update is required it asks the service again every few minutes, so a requirement the service
// has withdrawn frees the till without a restart.
class AppUpdateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY stateChanged)
    Q_PROPERTY(bool requiresUpdate READ requiresUpdate NOTIFY stateChanged)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY stateChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY stateChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY stateChanged)
    Q_PROPERTY(bool canInstall READ canInstall NOTIFY stateChanged)
    Q_PROPERTY(bool fromStore READ fromStore CONSTANT)
    Q_PROPERTY(QString url READ url NOTIFY stateChanged)
    Q_PROPERTY(QString thisBuild READ thisBuild CONSTANT)
    Q_PROPERTY(QString fileKind READ fileKind CONSTANT)
    // A question asked by "Check again" (or the timer) is out.
    Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
    // What the last question asked again came to, when it could not be answered.
    Q_PROPERTY(QString checkNote READ checkNote NOTIFY stateChanged)
public:
    static constexpr std::chrono::minutes askEvery{5};
    static inline const QString checkFailedNote = QStringLiteral(
        "Tavrilo could not be reached to check again. The till asks by itself every few minutes.");

    explicit AppUpdateController(QObject *parent = nullptr);
    ~AppUpdateController() override;

    bool bannerShown() const;
    bool requiresUpdate() const;
    QString label() const { return update().label(); }
    QString bannerText() const;
    QString notes() const { return update().notes.value_or(QString()); }
    QString actionLabel() const;
    bool canInstall() const;
    bool fromStore() const;
    QString url() const { return update().url.value_or(QString()); }
    QString thisBuild() const;
    QString fileKind() const;
    bool checking() const;
    QString checkNote() const;

    Q_INVOKABLE void dismissBanner();
    Q_INVOKABLE void checkAgain();
    // The banner's one action.
    Q_INVOKABLE void act(QQuickItem *context);
    Q_INVOKABLE void updateNow(QQuickItem *context);
    Q_INVOKABLE void openStore(QQuickItem *context);
    Q_INVOKABLE void download(QQuickItem *context);
    Q_INVOKABLE void copyLink();

signals:
    void stateChanged();

private:
    const AppUpdate &update() const;
    bool live() const;
    // Keeps the timer armed exactly while an update is required.
    void followRequirement();
    void timeToAsk();

    QPointer<Registry> m_registry;
    AppUpdateCheck *m_check = nullptr;
    SelfUpdater *m_updater = nullptr;
    std::unique_ptr<RetryTimer> m_asking;
    bool m_dismissed = false;
};
