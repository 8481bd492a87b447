// The self-update's download against an https server on this machine: what may be installed, the
// file's name, a download with and without a length, the digest check (case-blind, blanks around it
// allowed) that alone lets the ".part" file become the installer, a stop, redirects that leave
// https, and the private folder and the ".part" file that is never written through a link.

#include "features/support/self_updater.h"
#include "platform/installer_launcher.h"
#include "support/await_task.h"
#include "till_support/installer_server.h"
#include "till_support/recording_launcher.h"
#include "till_support/update_metatypes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Gives 64 lower-case hexadecimal digits. Tests that need another spelling of the digest change it
// themselves.
QString digestOf(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An offer that is installable as long as `url` and `sha256` are. The default build of 50 is why
// so many tests expect "tavrilo-50.deb", whatever name the address ends in.
AppUpdate offered(const QString &url, const QString &sha256, std::optional<std::int64_t> build = 50) {
    return AppUpdate{
        .version = u"1.0.50"_s, .build = build, .url = url, .updateAvailable = true, .sha256 = sha256};
}

QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The sentence a download failed with; none when it gave a file.
std::optional<QString> failureOf(QCoro::Task<QString> task, QString *file = nullptr) {
    // Runs the task to its end and turns an UpdateFailure into its sentence. Other exceptions pass
    // through and fail the test. `file` is written on success alone, so it stays empty after a
    // failure.
    try {
        const QString path = awaitTask(std::move(task));
        if (file) *file = path;
        return std::nullopt;
    } catch (const UpdateFailure &failure) {
        return failure.sentence();
    }
}

// The order of the members matters: `updater` is built from `launcher` and from the path of
// `folder`, so both have to be declared before it. The temporary folder is removed with the
// ground.
struct UpdaterGround {
    QTemporaryDir folder;
    RecordingLauncher launcher;
    SelfUpdater updater{launcher, false, folder.path()};
    InstallerServer server;
    QString updates() const { return folder.filePath(u"updates"_s); }
    // Hidden and system entries are listed too, so that a leftover of an unusual kind still shows.
    // A folder that does not exist yet gives an empty list.
    QStringList filesThere() const {
        return QDir(updates()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }
};
} // namespace

class TestSelfUpdater : public QObject {
    Q_OBJECT
private slots:
    void whatMayBeInstalled_data() {
        QTest::addColumn<AppUpdate>("update");
        QTest::addColumn<bool>("fromStore");
        QTest::addColumn<bool>("installable");
        // The right form is enough here, since `canInstall` judges the offer before there is a
        // file to compare with.
        const QString digest = QString(64, u'a');
        const AppUpdate good = offered(u"https://dl.example/t.deb"_s, digest);
        QTest::newRow("https and a digest") << good << false << true;
        QTest::newRow("a store installation") << good << true << false;
        AppUpdate none = good;
        none.updateAvailable = false;
        QTest::newRow("nothing on offer") << none << false << false;
        // Copied from the offer with `updateAvailable` off, so being mandatory is the one thing
        // added, and it must not make the update installable by itself.
        AppUpdate mandatoryOnly = none;
        mandatoryOnly.mandatory = true;
        QTest::newRow("mandatory plays no part") << mandatoryOnly << false << false;
        QTest::newRow("plain http") << offered(u"http://dl.example/t.deb"_s, digest) << false << false;
        QTest::newRow("no url") << offered(QString(), digest) << false << false;
        // Two blanks, 64 times F and a tab: the form is judged after trimming and without regard
        // to case. The next two rows are one digit short and one letter out of range.
        QTest::newRow("upper case with blanks")
            << offered(good.url.value(), u"  "_s + QString(64, u'F') + u"\t"_s) << false << true;
        QTest::newRow("63 digits") << offered(good.url.value(), QString(63, u'a')) << false << false;
        QTest::newRow("not hexadecimal")
            << offered(good.url.value(), QString(63, u'a') + u'g') << false << false;
        AppUpdate noDigest = good;
        noDigest.sha256.reset();
        QTest::newRow("no digest") << noDigest << false << false;
    }
    void whatMayBeInstalled() {
        QFETCH(AppUpdate, update);
        QFETCH(bool, fromStore);
        QFETCH(bool, installable);
        RecordingLauncher launcher;
        QCOMPARE(SelfUpdater(launcher, fromStore).canInstall(update), installable);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("url");
        // The column is a plain int, so -1 stands for an offer without a build and is turned into
        // nullopt in the test.
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("name");
        QTest::newRow("build 50") << u"https://dl.example/a/tavrilo.deb"_s << 50 << u"tavrilo-50.deb"_s;
        QTest::newRow("no build") << u"https://dl.example/tavrilo.deb"_s << -1 << u"tavrilo-new.deb"_s;
        // The name is put together from the build and the suffix; the address's own name, here
        // "latest", is not used. Without a suffix nothing follows the number.
        QTest::newRow("no suffix") << u"https://dl.example/latest"_s << 50 << u"tavrilo-50"_s;
        // The suffix would be "d-b". It is dropped whole and not cleaned up, so no odd characters
        // from an address get into a file name.
        QTest::newRow("a suffix that is no plain word")
            << u"https://dl.example/x.d-b"_s << 50 << u"tavrilo-50"_s;
    }
    void fileNames() {
        QFETCH(QString, url);
        QFETCH(int, build);
        QFETCH(QString, name);
        QCOMPARE(SelfUpdater::fileNameFor(offered(
                     url, QString(64, u'a'), build < 0 ? std::nullopt : std::optional<std::int64_t>(build))),
                 name);
    }

    // Served with or without a length, the file whose digest matches becomes the installer and
    // replaces an earlier one; one that differs is deleted and the earlier installer stays.
    void downloadsAndChecks_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("matches");
        // With a length the share can be worked out while bytes arrive. Without one there is
        // nothing to divide by.
        QTest::addColumn<bool>("progressKnown");
        QTest::newRow("with a length") << u"tavrilo-50.deb"_s << true << true;
        QTest::newRow("without a length") << u"no-length.deb"_s << true << false;
        QTest::newRow("with a length, other bytes") << u"tavrilo-50.deb"_s << false << true;
        QTest::newRow("without a length, other bytes") << u"no-length.deb"_s << false << false;
    }
    void downloadsAndChecks() {
        QFETCH(QString, path);
        QFETCH(bool, matches);
        QFETCH(bool, progressKnown);
        UpdaterGround g;
        QVERIFY(QDir().mkpath(g.updates()));
        // Both paths served here end up under this name, because the build is 50 and the suffix is
        // "deb". The earlier file therefore stands exactly where the new installer has to go.
        const QString earlier = g.updates() + u"/tavrilo-50.deb"_s;
        {
            // The inner block closes the file, which writes its bytes out before the download
            // starts.
            QFile old(earlier);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the installer of an earlier download");
        }
        // The matching digest is sent in upper case with blanks around it, so the comparison has
        // to be as lenient as `canInstall`. The other one is a real digest of other bytes: it
        // passes the check of its form and fails only once the file is there.
        const QString digest = matches ? u" "_s + digestOf(g.server.body).toUpper() + u" "_s
                                       : digestOf(QByteArray("something else"));
        QList<double> progress;
        QString file;
        const std::optional<QString> failure =
            failureOf(g.updater.download(offered(g.server.url(path), digest), nullptr,
                                         [&](double p) { progress.append(p); }),
                      &file);
        if (matches) {
            QCOMPARE(failure, std::nullopt);
            QCOMPARE(file, earlier);
            QCOMPARE(contentsOf(file), g.server.body);
            // Group and others may not read the installer; the folder's own permissions are
            // checked separately at the end.
            QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());
        } else {
            QCOMPARE(failure, std::optional(SelfUpdater::mismatchMessage));
            QCOMPARE(contentsOf(earlier), QByteArray("the installer of an earlier download"));
        }
        // One file in both cases: on a match the ".part" file has taken the earlier one's place,
        // on a mismatch it is deleted and the earlier one stays.
        QCOMPARE(g.filesThere(), QStringList{u"tavrilo-50.deb"_s});
        if (progressKnown) {
            QVERIFY(!progress.isEmpty());
            // The last value is 1.0 for other bytes too, since progress tells how much has arrived
            // and not whether the digest is right.
            QCOMPARE(progress.last(), 1.0);
            QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        } else {
            // Without a length the bar stays at 0 until the download has ended.
            QVERIFY(std::all_of(progress.begin(), progress.end(), [](double p) { return p == 1.0; }));
        }
        // The folder is the owner's alone.
        QCOMPARE(QFileInfo(g.updates()).permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                       QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions());
    }

    // Stopped half-way: the ".part" file goes and the stop is said as such.
    void aStopEndsTheDownload() {
        UpdaterGround g;
        // The download gets a pointer to this, so it has to outlive the task.
        DownloadStop stop;
        auto task =
            g.updater.download(offered(g.server.url(u"held.deb"_s), digestOf(g.server.body)), &stop, {});
        // The task runs without being awaited. Waiting for the request and then for the ".part"
        // file makes sure that the stop falls in the middle of the download and not before it.
        QTRY_COMPARE(g.server.asked, QStringList{u"/held.deb"_s});
        QTRY_COMPARE(g.filesThere(), QStringList{u"tavrilo-50.deb.part"_s});
        stop.stop();
        QCOMPARE(failureOf(std::move(task)), std::optional(SelfUpdater::stoppedMessage));
        QCOMPARE(g.filesThere(), QStringList());
        // The server lets the held answer go after the checks, so the download ended because of
        // the stop and not because the answer did.
        g.server.release();
    }

    void failedDownloads_data() {
        QTest::addColumn<QString>("path");
        // An empty sentence stands for a download that succeeds; the test then expects the
        // installer in the folder instead of a failure.
        QTest::addColumn<QString>("sentence");
        QTest::newRow("not there") << u"gone.deb"_s << SelfUpdater::downloadFailedMessage;
        QTest::newRow("redirected to http") << u"to-http.deb"_s << SelfUpdater::downloadFailedMessage;
        // A redirect as such is followed as long as it stays on https, so it is the step down to
        // http in the row above that ends the download.
        QTest::newRow("redirected to https") << u"to-https.deb"_s << QString();
    }
    void failedDownloads() {
        QFETCH(QString, path);
        QFETCH(QString, sentence);
        UpdaterGround g;
        QString file;
        const std::optional<QString> failure = failureOf(
            g.updater.download(offered(g.server.url(path), digestOf(g.server.body)), nullptr, {}), &file);
        // Both sides put "downloaded" in place of "no failure", so success and failure can be
        // compared as plain texts.
        QCOMPARE(failure.value_or(u"downloaded"_s), sentence.isEmpty() ? u"downloaded"_s : sentence);
        QCOMPARE(g.filesThere(), sentence.isEmpty() ? QStringList{u"tavrilo-50.deb"_s} : QStringList());
        // Nothing on plain http was ever asked for.
        QVERIFY(!g.server.asked.contains(u"/dl/tavrilo.deb"_s) || sentence.isEmpty());
    }

    // A download that brings more than its length, or more than the largest installer, stops
    // there: its ".part" file goes and the sentence says why. Within the bounds it is whole.
    void aDownloadStopsAtItsSize_data() {
        QTest::addColumn<QString>("path");
        // The served body lies between the two bounds: more than 100,000 bytes, so the low one
        // stops it with or without a length, and no more than 400,000, so the high one lets it
        // through.
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("no length, past the largest") << u"no-length.deb"_s << qint64(100'000) << true;
        QTest::newRow("a length past the largest") << u"tavrilo-50.deb"_s << qint64(100'000) << true;
        QTest::newRow("no length, within") << u"no-length.deb"_s << qint64(400'000) << false;
        QTest::newRow("a length, within") << u"tavrilo-50.deb"_s << qint64(400'000) << false;
    }
    void aDownloadStopsAtItsSize() {
        QFETCH(QString, path);
        QFETCH(qint64, largest);
        QFETCH(bool, stopped);
        UpdaterGround g;
        // A second updater on the ground's folder, with the largest size as its fourth argument.
        // `filesThere` still looks in the right place because the folder is shared.
        SelfUpdater updater{g.launcher, false, g.folder.path(), largest};
        const std::optional<QString> failure =
            failureOf(updater.download(offered(g.server.url(path), digestOf(g.server.body)), nullptr, {}));
        QCOMPARE(failure, stopped ? std::optional(SelfUpdater::tooLargeMessage) : std::nullopt);
        // Nothing may be left after a stop, not even the bytes that were within the bound.
        QCOMPARE(g.filesThere(), stopped ? QStringList() : QStringList{u"tavrilo-50.deb"_s});
    }

    // A link left where the ".part" file goes is not written through; the download makes its own.
    void aLinkInPlaceOfThePartFileIsNotFollowed() {
        UpdaterGround g;
        QVERIFY(QDir().mkpath(g.updates()));
        const QString elsewhere = g.folder.filePath(u"elsewhere"_s);
        {
            QFile target(elsewhere);
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.write("not the installer's");
        }
        // The link has the exact name the download uses for its ".part" file and points to a file
        // outside the updates folder. Opening that name for writing would put the installer's
        // bytes into the other file.
        QVERIFY(QFile::link(elsewhere, g.updates() + u"/tavrilo-50.deb.part"_s));
        QString file;
        QCOMPARE(
            failureOf(g.updater.download(offered(g.server.url(u"tavrilo-50.deb"_s), digestOf(g.server.body)),
                                         nullptr, {}),
                      &file),
            std::nullopt);
        // Both halves are needed: the file behind the link is untouched, and the download still
        // succeeds with the whole body.
        QCOMPARE(contentsOf(elsewhere), QByteArray("not the installer's"));
        QCOMPARE(contentsOf(file), g.server.body);
    }

    // An update that is not installable is refused before anything is asked.
    void refusesWhatCannotBeInstalled() {
        UpdaterGround g;
        // "abc" is far from 64 digits, so the same rule as in `canInstall` refuses the offer
        // although the server has the file.
        QCOMPARE(
            failureOf(g.updater.download(offered(g.server.url(u"tavrilo-50.deb"_s), u"abc"_s), nullptr, {})),
            std::optional(SelfUpdater::notInstallableMessage));
        // The empty list shows that the refusal comes before a request is made, not after a
        // download that is then thrown away.
        QVERIFY(g.server.asked.isEmpty());
    }

    // The checked file is handed to the platform, which says where it is and starts nothing.
    void theHandOverSaysWhereTheFileIs() {
        RecordingLauncher launcher;
        SelfUpdater updater(launcher, false);
        // No file stands at this path. The path has to reach the launcher unchanged and appear in
        // the sentence, which tells the user what is left to do by hand.
        QCOMPARE(
            updater.install(u"/data/updates/tavrilo-50.deb"_s),
            u"The update is downloaded and checked: /data/updates/tavrilo-50.deb. Install it, then start "
            u"Tavrilo again."_s);
        QCOMPARE(launcher.launched, QStringList{u"/data/updates/tavrilo-50.deb"_s});
    }
};

QTEST_MAIN(TestSelfUpdater)
#include "tst_self_updater.moc"
