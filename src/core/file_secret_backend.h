#pragma once

// Secrets in one owner-only file (0600, in a folder closed to others), for machines where no
// keyring answers. Every operation runs on one worker thread shared by all instances, so file work
// never blocks the UI thread and never interleaves, even between a store of an old registry and a
// new one. A change replaces the file only once the new one is on the disk and reads back; a
// failed change is reported and leaves the old file as it was.

#include "core/durable_file.h"
#include "core/secret_backend.h"

class FileSecretBackend final : public SecretBackend {
public:
    // `device` opens what a change's new file is written through (a plain file when empty); tests
    // hand devices that fail.
    explicit FileSecretBackend(QString path, durable_file::DeviceMaker device = {});

    // "<application data>/secure/secrets.json"
    static QString defaultPath();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;
    SecretPlace place() const override { return SecretPlace::file; }

private:
    QString m_path;
    durable_file::DeviceMaker m_device;
};
