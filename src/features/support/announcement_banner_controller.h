#pragma once

#include "core/registry.h"
#include "features/support/announcements.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class RetryTimer;

// The banner's side: follows who is signed in, runs the refresh while that is an online sign-in
// and clears the list when it ends. Leaving the till screen stops the refresh and keeps the list.
class AnnouncementBannerController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The refresh interval in seconds; read when the banner first follows the sign-in.
    Q_PROPERTY(int every READ every WRITE setEvery NOTIFY everyChanged)
    // {id, title, message, tone} per announcement, in the service's order.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)
public:
    // On the registry of the current generation; follows the sign-in once the banner is built.
    explicit AnnouncementBannerController(QObject *parent = nullptr);
    // Follows the sign-in at once.
    AnnouncementBannerController(Registry &registry, std::chrono::seconds every, QObject *parent = nullptr);
    ~AnnouncementBannerController() override;

    int every() const { return int(m_every.count()); }
    void setEvery(int seconds);
    QVariantList lines() const;
    bool refreshing() const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void everyChanged();
    void linesChanged();

private:
    void follow();
    void sync(bool active);
    void arm();
    void stop();

    QPointer<Registry> m_registry;
    AnnouncementsNotifier *m_notifier = nullptr;
    std::unique_ptr<RetryTimer> m_timer;
    std::chrono::seconds m_every{300};
    bool m_following = false;
};
