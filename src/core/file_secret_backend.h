#pragma once

// Secrets in one owner-only file (0600, in a 0700 folder), for machines where no keyring answers.
// Every operation runs on one worker thread shared by all instances, so file work never blocks the
// UI thread and never interleaves, even between a store of an old registry and a new one.

#include "core/secret_backend.h"

class FileSecretBackend final : public SecretBackend {
public:
    explicit FileSecretBackend(QString path);

    // "<application data>/secure/secrets.json"
    static QString defaultPath();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

private:
    QString m_path;
};
