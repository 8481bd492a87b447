#pragma once

// The platform's secure key-value store behind SecureStore: keys and values are text. Every
// operation fails by throwing SecretStoreError; a read of a key that is not there answers none.
// A backend may be destroyed while one of its operations waits (a registry taken down mid-write):
// that operation must still finish, without touching the destroyed object.

#include "core/failure_sentence.h"
#include "core/folder_not_writable.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error; // never carries a stored value
};

// The secrets file is there but does not read as one (cut short, overwritten): no permission is
// at fault. A copy of it, as it was, is kept beside it for support.
class SecretsFileDamaged : public SecretStoreError {
public:
    using SecretStoreError::SecretStoreError;
};

// The folder of the secrets file takes no writes (read-only, or not this user's); what() is the
// cashier's sentence, and the file there was left as it was.
class SecretsFolderNotWritable : public SecretStoreError, public CashierSentence {
public:
    explicit SecretsFolderNotWritable(const QString &folder)
        : SecretStoreError(folderNotWritableSentence(folder).toStdString()),
          CashierSentence(folderNotWritableSentence(folder)) {}
};

// Where the secrets are kept, as far as a backend knows it.
enum class SecretPlace { unknown, keyring, file };

class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    // Unknown until a backend that chooses has chosen.
    virtual SecretPlace place() const { return SecretPlace::unknown; }
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<> removeAll() = 0;
};

// The keyring (freedesktop Secret Service) when one answers, else the owner-only file in the
// application data folder.
std::unique_ptr<SecretBackend> makePlatformSecretBackend();
// The same, with the file (when it is chosen) at `filePath`.
std::unique_ptr<SecretBackend> makePlatformSecretBackend(const QString &filePath);
