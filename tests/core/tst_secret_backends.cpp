#include "core/file_secret_backend.h"
#include "core/secure_store.h"

#include "support/task_watch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// Waits (serving events) until the task has ended.
template <class T> TaskWatch<T> finish(QCoro::Task<T> task) {
    TaskWatch<T> watch(std::move(task));
    // A task that has not ended by then reads as not succeeded.
    static_cast<void>(QTest::qWaitFor([&] { return watch.isDone(); }, 5000));
    return watch;
}

int modeOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestSecretBackends : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_temp.emplace();
        QVERIFY(m_temp->isValid());
        m_path = m_temp->filePath(QStringLiteral("secure/secrets.json"));
    }

    void fileKeepsEveryKeyInOneObject() {
        FileSecretBackend backend(m_path);
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.a"), QStringLiteral("one"))).succeeded());
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.b"), QStringLiteral("twö"))).succeeded());
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.a"), QStringLiteral("uno"))).succeeded());
        QCOMPARE(contentsOf(m_path), QByteArray(R"({"tavrilo.a":"uno","tavrilo.b":"twö"})"));

        FileSecretBackend again(m_path);
        QCOMPARE(finish(again.read(QStringLiteral("tavrilo.b"))).value(),
                 std::optional<QString>(QStringLiteral("twö")));
        QCOMPARE(finish(again.read(QStringLiteral("tavrilo.c"))).value(), std::optional<QString>());

        QVERIFY(finish(again.remove(QStringLiteral("tavrilo.a"))).succeeded());
        QVERIFY(finish(again.remove(QStringLiteral("tavrilo.never"))).succeeded());
        QCOMPARE(finish(backend.read(QStringLiteral("tavrilo.a"))).value(), std::optional<QString>());
        QCOMPARE(finish(backend.read(QStringLiteral("tavrilo.b"))).value(),
                 std::optional<QString>(QStringLiteral("twö")));

        QVERIFY(finish(backend.removeAll()).succeeded());
        QVERIFY(!QFile::exists(m_path));
        QCOMPARE(finish(backend.read(QStringLiteral("tavrilo.b"))).value(), std::optional<QString>());
        QVERIFY(finish(backend.removeAll()).succeeded()); // nothing left to remove is no failure
    }

    void fileAndFolderAreClosedToOthers_data() {
        QTest::addColumn<bool>("folderExistedOpen");
        QTest::newRow("new folder") << false;
        QTest::newRow("folder left open before") << true;
    }
    void fileAndFolderAreClosedToOthers() {
        QFETCH(bool, folderExistedOpen);
        const QString folder = QFileInfo(m_path).absolutePath();
        if (folderExistedOpen) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        }
        const mode_t before = ::umask(022); // the usual umask would leave a new file readable by all
        FileSecretBackend backend(m_path);
        const bool written =
            finish(backend.write(QStringLiteral("tavrilo.db.key"), QStringLiteral("k"))).succeeded();
        ::umask(before);
        QVERIFY(written);
        QCOMPARE(modeOf(m_path), 0600);
        QCOMPARE(modeOf(folder), 0700);
    }

    void anUnreadableFileFailsReadsAndAChangeStartsItAfresh() {
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[\"not an object\"");
        file.close();

        FileSecretBackend backend(m_path);
        QVERIFY(finish(backend.read(QStringLiteral("tavrilo.a"))).failedWith<SecretStoreError>());
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.a"), QStringLiteral("one"))).succeeded());
        QCOMPARE(contentsOf(m_path), QByteArray(R"({"tavrilo.a":"one"})"));
    }

    void aSecureStoreOnTheFileKeepsValuesForTheNextStart() {
        {
            FileSecretBackend backend(m_path);
            SecureStore store(backend);
            auto token = store.setDeviceToken(QStringLiteral("dev-1"));
            auto kind = store.setDeviceKind(QStringLiteral("waiter"));
            auto cleared = store.setDeviceKind(std::nullopt);
            QVERIFY(finish(std::move(token)).succeeded());
            QVERIFY(finish(std::move(kind)).succeeded());
            QVERIFY(finish(std::move(cleared)).succeeded());
        }
        FileSecretBackend backend(m_path);
        SecureStore store(backend);
        QCOMPARE(finish(store.deviceToken()).value(), OptionalText(QStringLiteral("dev-1")));
        QCOMPARE(finish(store.deviceKind()).value(), OptionalText());
    }

    // On a machine without a session bus (this one, CI) the keyring is not even asked.
    void withoutASessionBusThePlatformStoreIsTheFile() {
        const QByteArray busBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_temp->path()));

        auto backend = makePlatformSecretBackend(m_path);
        const bool written =
            finish(backend->write(QStringLiteral("tavrilo.a"), QStringLiteral("one"))).succeeded();
        const auto readBack = finish(backend->read(QStringLiteral("tavrilo.a")));

        if (busBefore.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", busBefore);
        if (runtimeBefore.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);

        QVERIFY(written);
        QCOMPARE(readBack.value(), std::optional<QString>(QStringLiteral("one")));
        QCOMPARE(contentsOf(m_path), QByteArray(R"({"tavrilo.a":"one"})"));
        QVERIFY(!QFile::exists(QFileInfo(m_path).dir().filePath(QStringLiteral("keyring"))));
    }

private:
    std::optional<QTemporaryDir> m_temp;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestSecretBackends)
#include "tst_secret_backends.moc"
