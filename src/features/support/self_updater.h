#pragma once

// Downloads the installer the version answer points to and checks it against the published
// SHA-256 digest before anything else sees it. The download goes over https only (a redirect to
// plain http ends it), with a client of its own: none of the service's headers, no base address.
// The file is written to a private folder in the till's data location ("updates", the owner's
// alone), first as "<name>.part", created afresh without following links and hashed while it
// streams; only a file whose digest matched is renamed to its final name. Then the platform's
// launcher takes it over (on this platform it only says where the file is).

#include "core/failure_sentence.h"
#include "core/registry.h"
#include "features/support/app_update.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class InstallerLauncher;
class QNetworkAccessManager;

// A failure of the self-update, with its sentence for the person at the till.
class UpdateFailure : public TillFailure {
public:
    using TillFailure::TillFailure;
};

// Stops a download; made with the dialog that runs it.
class DownloadStop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isStopped() const { return m_stopped; }
    // Only the first call counts.
    void stop();

signals:
    void stopped();

private:
    bool m_stopped = false;
};

class SelfUpdater {
public:
    static inline const QString notInstallableMessage =
        QStringLiteral("This update cannot be installed from inside the app.");
    static inline const QString stoppedMessage = QStringLiteral("The download was stopped.");
    static inline const QString downloadFailedMessage =
        QStringLiteral("The update could not be downloaded. Check the connection and try again.");
    static inline const QString mismatchMessage =
        QStringLiteral("The downloaded file does not match the published one, so it was not installed. Try "
                       "again, or ask support.");
    static inline const QString installFailedMessage =
        QStringLiteral("The update could not be installed. Try again, or ask support.");
    static inline const QString tooLargeMessage =
        QStringLiteral("The download was stopped because it is far larger than an update of this app. "
                       "Nothing was installed. Ask support.");

    // No installer of the till comes near this; a download with no length of its own stops here, so
    // a wrong or hostile answer cannot fill the disk that holds the database.
    static constexpr qint64 largestInstaller = qint64(1) << 30;

    // `folder` is where the "updates" folder is made: the application data folder when empty.
    // `launcher` must outlive the updater. `largest` is the most a download may bring.
    SelfUpdater(InstallerLauncher &launcher, bool installedFromStore, QString folder = {},
                qint64 largest = largestInstaller);
    ~SelfUpdater();
    SelfUpdater(const SelfUpdater &) = delete;
    SelfUpdater &operator=(const SelfUpdater &) = delete;

    // Not a store installation, an update on offer, an https address and a digest of 64 hexadecimal
    // digits (blanks around it allowed). Mandatory plays no part.
    bool canInstall(const AppUpdate &update) const;
    // The private folder downloads go to.
    QString updatesFolder() const;
    // "tavrilo-<build>" ("tavrilo-new" without one), with the suffix of the address's file name
    // when it is a plain one.
    static QString fileNameFor(const AppUpdate &update);

    // The checked installer's path, or UpdateFailure. `onProgress` hears received / total while the
    // total is known.
    QCoro::Task<QString> download(AppUpdate update, DownloadStop *stop,
                                  std::function<void(double)> onProgress);
    // Hands the checked file to the platform; its sentence for the person at the till.
    QString install(const QString &file);

private:
    InstallerLauncher &m_launcher;
    bool m_installedFromStore;
    QString m_folder;
    qint64 m_largest;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // Downloads in flight hold it and find out after each wait whether the updater still exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

std::unique_ptr<SelfUpdater> buildSelfUpdater(Registry &registry);
inline const Provider<SelfUpdater> selfUpdaterProvider{"selfUpdater", buildSelfUpdater};
