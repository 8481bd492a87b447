/*
 * Checks secrets kept as one JSON object in a file, using real files in a temporary folder. Each
 * test starts from a path whose folder does not exist yet, runs the backend's tasks through
 * finish(), and then looks at both the task's outcome and what lies on disk: bytes, modes and
 * leftover files. Failed writes are produced by handing the backend a device that gives out part
 * way. The last tests go one layer up, through SecureStore and through the backend chosen for the
 * platform.
 */
#include "core/file_secret_backend.h"
#include "core/secure_store.h"

#include "support/file_modes_bind.h"
#include "support/task_watch.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sys/stat.h>

namespace {
// Waits (serving events) until the task has ended.
template <class T> TaskWatch<T> finish(QCoro::Task<T> task) {
    // The task is moved in, so a caller holding a named task has to std::move it and cannot use it
    // afterwards.
    TaskWatch<T> watch(std::move(task));
    // A task that has not ended by then reads as not succeeded.
    static_cast<void>(QTest::qWaitFor([&] { return watch.isDone(); }, patient(5000)));
    return watch;
}

// Gives only the permission bits, such as 0600, without the file type. A path that cannot be
// examined gives -1, which equals no mode, so a missing file fails the comparison.
int modeOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 0777);
}

// A file that is missing or cannot be opened reads as empty, which lets tests compare before and
// after even when no file was there to begin with.
QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <class T> QString failureText(const TaskWatch<T> &watch) {
    try {
        // The message can only be reached by throwing the stored exception again, and rethrowing a
        // null pointer is undefined, hence the check first. A task without a failure gives an
        // empty text.
        if (watch.failure()) std::rethrow_exception(watch.failure());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A file that takes `room` bytes and then fails: by refusing the rest, or by dropping the rest
// while it reports them taken (as a flush that failed unheard does).
class FaultyFile : public QFile {
public:
    enum class Fault { refuses, dropsUnheard };
    FaultyFile(const QString &path, Fault fault, qint64 room) : QFile(path), m_fault(fault), m_room(room) {}

protected:
    // With room for 10, a write of 22 bytes stores 10. In refuses mode it returns 10 and the next
    // call returns -1; in dropsUnheard mode it returns 22, so the caller can only notice the loss
    // by looking at the file itself.
    qint64 writeData(const char *data, qint64 length) override {
        const qint64 taken = std::min(length, m_room);
        if (taken > 0 && QFile::writeData(data, taken) != taken) return -1;
        m_room -= std::max<qint64>(taken, 0);
        if (m_fault == Fault::dropsUnheard) return length;
        return taken > 0 ? taken : -1;
    }

private:
    Fault m_fault;
    // Bytes still accepted over the whole life of the file, not per write.
    qint64 m_room;
};

// How the new secrets file is written in a test that makes it fail.
enum class Device { fullDisk, refusesAfter10Bytes, dropsAfter10BytesUnheard, bufferRefusesAfter10Bytes };

// The choice is captured by value because the backend calls the maker later, when this function
// has long returned.
durable_file::DeviceMaker deviceMaker(Device device) {
    return [device](const QString &path) -> std::unique_ptr<QIODevice> {
        std::unique_ptr<QIODevice> made;
        switch (device) {
        case Device::fullDisk: // every write reaches the disk only at the flush, and fails there
            // The path asked for is ignored, so this case creates no file under it.
            made = std::make_unique<QFile>(QStringLiteral("/dev/full"));
            break;
        case Device::refusesAfter10Bytes:
            made = std::make_unique<FaultyFile>(path, FaultyFile::Fault::refuses, 10);
            break;
        case Device::dropsAfter10BytesUnheard:
            made = std::make_unique<FaultyFile>(path, FaultyFile::Fault::dropsUnheard, 10);
            break;
        case Device::bufferRefusesAfter10Bytes: {
            struct CutOffBuffer : QBuffer {
                qint64 writeData(const char *data, qint64 length) override {
                    // The room comes from what the buffer already holds: at size 0 a longer write
                    // stores 10 bytes, and at size 10 the next one is refused. Unlike the other
                    // cases this device is no QFile, so there is no file beneath it to flush.
                    const qint64 room = std::max<qint64>(10 - size(), 0);
                    return room == 0 ? -1 : QBuffer::writeData(data, std::min(length, room));
                }
            };
            made = std::make_unique<CutOffBuffer>();
            break;
        }
        }
        // The device is handed over already open and emptied; one that cannot be opened is
        // reported as null.
        if (!made->open(QIODevice::WriteOnly | QIODevice::Truncate)) return nullptr;
        return made;
    };
}
} // namespace

// Lets Device be a column type in a data table. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace and before the first use as a column.
Q_DECLARE_METATYPE(Device)

class TestSecretBackends : public QObject {
    Q_OBJECT
private slots:
    // Before any thread starts: folder modes must bind this test as they bind a cashier.
    void initTestCase() { QVERIFY(makeFileModesBind()); }

    // Runs before each test and each data row. Emplacing destroys the previous temporary folder
    // together with its files, so no secrets carry over, and "secure" is left for the backend to
    // create.
    void init() {
        m_temp.emplace();
        QVERIFY(m_temp->isValid());
        m_path = m_temp->filePath(QStringLiteral("secure/secrets.json"));
    }

    void fileKeepsEveryKeyInOneObject() {
        FileSecretBackend backend(m_path);
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.a"), QStringLiteral("one"))).succeeded());
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.b"), QStringLiteral("twö"))).succeeded());
        // Writing a key again replaces its value and leaves the other key alone.
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.a"), QStringLiteral("uno"))).succeeded());
        // The whole file is compared, so compact output, the order of keys and plain UTF-8 rather
        // than escapes are all fixed here.
        QCOMPARE(contentsOf(m_path), QByteArray(R"({"tavrilo.a":"uno","tavrilo.b":"twö"})"));

        FileSecretBackend again(m_path);
        QCOMPARE(finish(again.read(QStringLiteral("tavrilo.b"))).value(),
                 std::optional<QString>(QStringLiteral("twö")));
        // A key that was never stored is a successful read with no value, not a failure.
        QCOMPARE(finish(again.read(QStringLiteral("tavrilo.c"))).value(), std::optional<QString>());

        QVERIFY(finish(again.remove(QStringLiteral("tavrilo.a"))).succeeded());
        QVERIFY(finish(again.remove(QStringLiteral("tavrilo.never"))).succeeded());
        // The removal went through the other backend object, so the first one must see the file's
        // present state and not an earlier copy in memory.
        QCOMPARE(finish(backend.read(QStringLiteral("tavrilo.a"))).value(), std::optional<QString>());
        QCOMPARE(finish(backend.read(QStringLiteral("tavrilo.b"))).value(),
                 std::optional<QString>(QStringLiteral("twö")));

        QVERIFY(finish(backend.removeAll()).succeeded());
        // A wipe deletes the file itself rather than leaving an empty object behind.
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
            // Sets 0755 explicitly, as the mode mkpath gives depends on the umask. The backend
            // then has to tighten a folder it did not create.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        }
        const mode_t before = ::umask(022); // the usual umask would leave a new file readable by all
        FileSecretBackend backend(m_path);
        // The outcome is stored and checked only after the umask is back, since a failing QVERIFY
        // returns at once and the umask belongs to the whole process.
        const bool written =
            finish(backend.write(QStringLiteral("tavrilo.db.key"), QStringLiteral("k"))).succeeded();
        ::umask(before);
        QVERIFY(written);
        QCOMPARE(modeOf(m_path), 0600);
        QCOMPARE(modeOf(folder), 0700);
    }

    // A file cut short (here in the middle of the database key) no longer reads: a read says it is
    // damaged (no permission is at fault) and keeps a copy beside it; the next change starts it
    // afresh, but the bytes that may still hold the key are kept for support, once, until a wipe.
    void anUnreadableFileFailsReadsAndAChangeStartsItAfresh() {
        // Both the string and the object are left open, so this cannot parse as JSON.
        const QByteArray cutShort = "{\"tavrilo.db.key\":\"00112233445566778899aabbccddeeff0011";
        const QDir folder = QFileInfo(m_path).dir();
        QVERIFY(QDir().mkpath(folder.path()));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        file.write(cutShort);
        file.close();

        FileSecretBackend backend(m_path);
        // The warning is expected once for each call that meets the damaged file. Qt Test also
        // fails the test if an announced message does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^the secrets file did not read")));
        QVERIFY(finish(backend.read(QStringLiteral("tavrilo.a"))).failedWith<SecretsFileDamaged>());
        // Reading only copies: the damaged file itself stays as it was until something is written.
        QCOMPARE(contentsOf(m_path), cutShort);
        QCOMPARE(folder.entryList({QStringLiteral("secrets.json.unreadable-*")}, QDir::Files).size(), 1);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^the secrets file did not read")));
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.a"), QStringLiteral("one"))).succeeded());
        QCOMPARE(contentsOf(m_path), QByteArray(R"({"tavrilo.a":"one"})"));

        const QStringList kept = folder.entryList({QStringLiteral("secrets.json.unreadable-*")}, QDir::Files);
        // Still one copy after both the read and the write met the same damage, so repeated
        // attempts do not pile up files.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(contentsOf(folder.filePath(kept.first())), cutShort);
        QCOMPARE(modeOf(folder.filePath(kept.first())), 0600);
        // A readable file is changed in place, with no copy.
        QVERIFY(finish(backend.write(QStringLiteral("tavrilo.b"), QStringLiteral("two"))).succeeded());
        // The two are the secrets file and the one copy. Hidden files are counted so that a
        // leftover temporary file with a leading dot would show.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(), 2);

        QVERIFY(finish(backend.removeAll()).succeeded());
        // The wipe takes the kept copy as well, because it may hold the same secrets.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A full disk once left an almost empty secrets file in place of a good one: the key, the
    // device token and the session were gone.
    void aChangeThatDoesNotLandKeepsTheOldFile_data() {
        QTest::addColumn<Device>("device");
        QTest::newRow("flush fails on a full disk") << Device::fullDisk;
        QTest::newRow("file refuses after 10 bytes") << Device::refusesAfter10Bytes;
        QTest::newRow("file drops bytes after 10 without a word") << Device::dropsAfter10BytesUnheard;
        QTest::newRow("device refuses after 10 bytes") << Device::bufferRefusesAfter10Bytes;
    }
    void aChangeThatDoesNotLandKeepsTheOldFile() {
        QFETCH(Device, device);
        {
            // The good file is written with the ordinary device first, and this backend is gone
            // before the failing one opens the same path.
            FileSecretBackend good(m_path);
            QVERIFY(finish(good.write(QStringLiteral("tavrilo.db.key"), QStringLiteral("k"))).succeeded());
            QVERIFY(finish(good.write(QStringLiteral("tavrilo.a"), QStringLiteral("one"))).succeeded());
        }
        const QByteArray before = contentsOf(m_path);

        FileSecretBackend failing(m_path, deviceMaker(device));
        QVERIFY(finish(failing.write(QStringLiteral("tavrilo.b"), QStringLiteral("two")))
                    .failedWith<SecretStoreError>());
        // Removing a key rewrites the remaining object, so it can fail just as a write does. Here
        // {"tavrilo.db.key":"k"} is 22 bytes, well past the 10 that the cut-off devices take.
        QVERIFY(finish(failing.remove(QStringLiteral("tavrilo.a"))).failedWith<SecretStoreError>());

        QCOMPARE(contentsOf(m_path), before);
        QCOMPARE(modeOf(m_path), 0600);
        // No half-written file is left beside it either.
        QCOMPARE(QFileInfo(m_path).dir().entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("secrets.json")});
        // An ordinary backend reads the file afresh: the old key is intact and the value whose
        // write failed was not stored.
        FileSecretBackend again(m_path);
        QCOMPARE(finish(again.read(QStringLiteral("tavrilo.db.key"))).value(),
                 std::optional<QString>(QStringLiteral("k")));
        QCOMPARE(finish(again.read(QStringLiteral("tavrilo.b"))).value(), std::optional<QString>());
    }

    void aFolderThatTakesNoWritesSaysWhich_data() {
        QTest::addColumn<bool>("secretsFolderExists"); // else its data folder takes no writes
        QTest::newRow("read-only secrets folder") << true;
        QTest::newRow("read-only data folder, no secrets folder yet") << false;
    }
    void aFolderThatTakesNoWritesSaysWhich() {
        QFETCH(bool, secretsFolderExists);
        const QString folder = QFileInfo(m_path).absolutePath();
        // In the second row the parent is locked instead, so it is the creation of the secrets
        // folder that fails.
        const QString readOnly = secretsFolderExists ? folder : m_temp->path();
        if (secretsFolderExists) {
            FileSecretBackend good(m_path);
            QVERIFY(finish(good.write(QStringLiteral("tavrilo.a"), QStringLiteral("one"))).succeeded());
        }
        // Empty in the second row, where there is no secrets file yet.
        const QByteArray before = contentsOf(m_path);
        // Mode 0500 still allows listing and entering the folder but not creating, renaming or
        // deleting anything in it.
        QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        FileSecretBackend backend(m_path);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^the secrets folder takes no writes: ")));
        // The result is kept and checked further down, so that the folder is writable again before
        // any check can return early; otherwise the temporary folder could not be cleaned up.
        const auto written = finish(backend.write(QStringLiteral("tavrilo.b"), QStringLiteral("two")));
        QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner));

        QVERIFY(written.failedWith<SecretsFolderNotWritable>());
        // The message names the secrets folder in both rows, even when it is the parent that
        // refuses writes.
        QCOMPARE(failureText(written), QStringLiteral("Tavrilo cannot write to its data folder (%1). Nothing "
                                                      "was deleted. Ask whoever looks after this computer to "
                                                      "let this user write to that folder, then try again.")
                                           .arg(folder));
        QCOMPARE(contentsOf(m_path), before);
        // The failed attempt must not have created the folder either.
        QCOMPARE(QFileInfo::exists(folder), secretsFolderExists);
    }

    void aSecureStoreOnTheFileKeepsValuesForTheNextStart() {
        {
            FileSecretBackend backend(m_path);
            SecureStore store(backend);
            // All three calls are made before any is waited for, so the changes may overlap. They
            // still have to take effect in the order of the calls: clearing the kind comes last
            // and must win over "waiter".
            auto token = store.setDeviceToken(QStringLiteral("dev-1"));
            auto kind = store.setDeviceKind(QStringLiteral("waiter"));
            auto cleared = store.setDeviceKind(std::nullopt);
            QVERIFY(finish(std::move(token)).succeeded());
            QVERIFY(finish(std::move(kind)).succeeded());
            QVERIFY(finish(std::move(cleared)).succeeded());
        }
        // New objects on the same path stand for the next start, so the values can only come from
        // the file.
        FileSecretBackend backend(m_path);
        SecureStore store(backend);
        QCOMPARE(finish(store.deviceToken()).value(), OptionalText(QStringLiteral("dev-1")));
        QCOMPARE(finish(store.deviceKind()).value(), OptionalText());
    }

    // On a machine without a session bus (this one, CI) the keyring is not even asked.
    void withoutASessionBusThePlatformStoreIsTheFile() {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; the restore below relies on that difference.
        const QByteArray busBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Clearing the address is not enough, since bus clients may also look for a socket in the
        // runtime folder. This one points at the fresh temporary folder, which has none.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_temp->path()));

        auto backend = makePlatformSecretBackend(m_path);
        const bool written =
            finish(backend->write(QStringLiteral("tavrilo.a"), QStringLiteral("one"))).succeeded();
        const auto readBack = finish(backend->read(QStringLiteral("tavrilo.a")));

        // The environment is put back before the first check, because a failing check leaves the
        // function and later tests share the process.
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
        // The platform's choice writes the same file format as FileSecretBackend used directly.
        QCOMPARE(contentsOf(m_path), QByteArray(R"({"tavrilo.a":"one"})"));
        QVERIFY(!QFile::exists(QFileInfo(m_path).dir().filePath(QStringLiteral("keyring"))));
    }

private:
    // Optional so that init() can replace it for each test; destroying it deletes the folder and
    // what is in it.
    std::optional<QTemporaryDir> m_temp;
    QString m_path;
};

// No GUI is needed, only a core application whose events finish() serves while it waits.
QTEST_GUILESS_MAIN(TestSecretBackends)
#include "tst_secret_backends.moc"
