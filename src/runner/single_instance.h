#pragma once

// One till per user. The first copy holds a lock file and listens on a local socket beside it, both
// in the user's runtime folder; a later copy finds the lock taken, asks the first copy over the
// socket to bring its window forward, and ends.

#include <QLocalServer>
#include <QLockFile>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcSingleInstance)

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The one message the first copy acts on.
    static constexpr QByteArrayView activateMessage = "activate";
    // How long a connection may take to deliver it, on either side.
    static constexpr int exchangeTimeoutMs = 500;

    // `folder` holds the lock and the socket; an empty one means no protection.
    explicit SingleInstance(const QString &folder = runtimeFolder(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder when it is a folder of this user's that nobody else may enter;
    // empty otherwise.
    static QString runtimeFolder();

    // True when this copy is the first one, or when the lock cannot be used at all (the copy then runs
    // unprotected). A lock whose owner process has gone is taken over.
    bool claim();
    // Starts taking activation requests; false when the socket cannot be set up.
    bool listen();
    // Second copy: delivers the activation request, then emits requestDelivered, whether or not
    // anybody took it.
    void askFirstCopyToActivate();

    QString lockPath() const;
    QString socketPath() const;

signals:
    void activationRequested();
    void requestDelivered();

private:
    void accept();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
