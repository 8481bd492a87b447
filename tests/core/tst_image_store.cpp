/*
 * Checks the folder of downloaded pictures and the way Qt Quick images are fed from it. A picture
 * is asked for by address; a fake HTTP service on the same machine answers, and the tests then
 * look at the bytes returned, the files left in a temporary folder and the number of requests
 * received. Some tests use a store of their own, while those with Image items use the one behind
 * ImageStore::instance(), which is shared by the whole process. Each of these therefore calls init
 * first, to set up a store or to make sure there is none.
 */
#include "core/image_store.h"
#include "core/stored_image_provider.h"
#include "support/await_task.h"
#include "support/fake_service.h"
#include "support/task_watch.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {
// Makes bytes that really decode, since the store refuses a body that is not a picture whatever
// its content type says. The fill is needed because a new QImage holds undefined pixels.
QByteArray png(QSize size, QColor colour = Qt::darkCyan) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Stops the whole run on failure: a helper cannot end the calling test, and going on with a
// missing file would give misleading results.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("could not write %s", qPrintable(path));
}

// A file that cannot be opened reads as empty, so comparing with bytes that are not empty also
// proves that it exists.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and System make leftovers visible that a plain listing would pass over, such as dot files
// and links whose target is gone. Sorting gives a fixed order for comparison.
QStringList entriesOf(const QString &folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A store on a fresh folder and a service that serves pictures under "img/".
struct Ground {
    // The order of the members matters: the store is built on the path of temp, and it is
    // destroyed first, while the service and the folder still exist.
    QTemporaryDir temp;
    FakeService service;
    std::unique_ptr<ImageStore> store = std::make_unique<ImageStore>(temp.path());

    QString url(const QString &name) const { return service.baseUrl() + u"img/"_s + name; }
    // Returns the route so that a caller can go on to add a delay to it.
    FakeRoute &serve(const QString &name, const QByteArray &bytes) {
        return service.on("GET", u"img/"_s + name).replyRaw(200, bytes, "image/png");
    }
    qsizetype fetches(const QString &name) const { return service.count("GET", u"img/"_s + name); }
    QString fileOf(const QString &name) const { return store->pathFor(url(name)); }
};

// Image { } items on an engine with the picture provider, as the till's screens will show them.
struct Screen {
    // The engine stands before the component because the component is built on it and must be
    // destroyed before it.
    QQmlEngine engine;
    QQmlComponent component{&engine};

    Screen() {
        // The engine takes ownership of the provider, so it is not deleted here.
        engine.addImageProvider(StoredImageProvider::providerName, new StoredImageProvider);
        component.setData("import QtQuick\nImage {}", QUrl());
    }

    // The source is set after the item is made, and the picture may still be loading on return.
    // Callers wait until the status is no longer Loading.
    std::unique_ptr<QQuickItem> show(const QUrl &source) {
        std::unique_ptr<QQuickItem> image(qobject_cast<QQuickItem *>(component.create()));
        if (!image) qFatal("%s", qPrintable(component.errorString()));
        image->setProperty("source", source);
        return image;
    }
};

// Runs the till without a store: its folder cannot be made under a plain file.
void initWithoutStore(const QTemporaryDir &temp) {
    writeFile(temp.path() + u"/plain"_s, "a file, not a folder");
    // A plain file stands where a parent folder would be needed, so creating the folder fails for
    // any user, root included, which taking away permissions would not ensure.
    awaitTask(ImageStore::init(temp.path() + u"/plain/images"_s));
    if (ImageStore::instance()) qFatal("the store was made under a plain file");
}

// Same order as the Status values of Qt Quick's Image, because statusOf reads the property as a
// bare number: 1 is Ready and 3 is Error.
enum ImageStatus { Null, Ready, Loading, Error };

int statusOf(const QQuickItem &image) { return image.property("status").toInt(); }
} // namespace

class TestImageStore : public QObject {
    Q_OBJECT
private slots:
    // Sends lookups of standard paths to Qt's test locations, away from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The name is the lower-case hex SHA-1 of the address, 40 characters without an extension. An
    // address can hold slashes and be of any length, and neither gets into the file name.
    void fileIsNamedByTheSha1OfTheAddress() {
        QTemporaryDir temp;
        ImageStore store(temp.path());
        QCOMPARE(ImageStore::fileNameFor(u"abc"_s), u"a9993e364706816aba3e25717850c26c9cd0d89d"_s);
        QCOMPARE(store.pathFor(u"abc"_s), temp.path() + u"/a9993e364706816aba3e25717850c26c9cd0d89d"_s);
    }

    // https needs a host, and plain http is accepted only for the machine itself; an address in
    // the local network is refused like any other.
    void onlySafeAddressesAreFetched_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("https") << u"https://cdn.example.com/p/1.png"_s << true;
        QTest::newRow("https without a host") << u"https:///p/1.png"_s << false;
        QTest::newRow("http elsewhere") << u"http://cdn.example.com/p/1.png"_s << false;
        QTest::newRow("http to 127.0.0.1") << u"http://127.0.0.1:8080/p/1.png"_s << true;
        QTest::newRow("http to localhost") << u"http://localhost/p/1.png"_s << true;
        QTest::newRow("http to ::1") << u"http://[::1]:8080/p/1.png"_s << true;
        QTest::newRow("http to a private address") << u"http://192.168.1.10/p/1.png"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("qrc") << u"qrc:/qt/qml/Tavrilo/app/assets/fonts/OFL.txt"_s << false;
        QTest::newRow("data") << u"data:image/png;base64,iVBORw0KGgo="_s << false;
        QTest::newRow("relative") << u"img/1.png"_s << false;
        QTest::newRow("ftp") << u"ftp://cdn.example.com/1.png"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlySafeAddressesAreFetched() {
        QFETCH(QString, url);
        QFETCH(bool, fetchable);
        QCOMPARE(PictureDownloader::isFetchable(url), fetchable);
        if (fetchable) return;
        QTemporaryDir temp;
        ImageStore store(temp.path());
        // A refused address must also give nothing when it goes through the store, and leave no
        // file behind.
        QCOMPARE(awaitTask(store.bytes(url)).has_value(), false);
        QCOMPARE(entriesOf(temp.path()), QStringList());
    }

    void concurrentReadsShareOneDownload() {
        Ground ground;
        const QByteArray picture = png({40, 30});
        // The delay keeps the first request unanswered while the second read is made, so the two
        // overlap.
        ground.serve(u"a.png"_s, picture).delay(100ms);

        TaskWatch<PictureBytes> first(ground.store->bytes(ground.url(u"a.png"_s)));
        TaskWatch<PictureBytes> second(ground.store->bytes(ground.url(u"a.png"_s)));
        QTRY_VERIFY(first.isDone() && second.isDone());
        // A read that failed shows up here as empty bytes and so as a mismatch, without an empty
        // optional being opened.
        QCOMPARE(first.value().value_or(QByteArray()), picture);
        QCOMPARE(second.value().value_or(QByteArray()), picture);
        QCOMPARE(ground.fetches(u"a.png"_s), 1);
        // One entry under the final name also shows that no .part file was left over.
        QCOMPARE(entriesOf(ground.temp.path()), QStringList{ImageStore::fileNameFor(ground.url(u"a.png"_s))});
        QCOMPARE(readFile(ground.fileOf(u"a.png"_s)), picture);

        // Kept: the next read comes from the file.
        QCOMPARE(awaitTask(ground.store->bytes(ground.url(u"a.png"_s))).value_or(QByteArray()), picture);
        QCOMPARE(ground.fetches(u"a.png"_s), 1);
        QVERIFY(awaitTask(ground.store->has(ground.url(u"a.png"_s))));
    }

    void unusableDownloadKeepsNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not found") << u"404"_s;
        QTest::newRow("server error") << u"500"_s;
        // Even a real picture is refused under a success status other than 200.
        QTest::newRow("created, not ok") << u"201"_s;
        QTest::newRow("empty body") << u"empty"_s;
        // The reply claims to be image/png, so only a look at the content can turn it down.
        QTest::newRow("not a picture") << u"text"_s;
        QTest::newRow("over 10 MB") << u"huge"_s;
        QTest::newRow("dropped connection") << u"drop"_s;
        QTest::newRow("redirect to another origin") << u"redirect"_s;
    }
    void unusableDownloadKeepsNothing() {
        QFETCH(QString, kind);
        Ground ground;
        FakeRoute &route = ground.service.on("GET", u"img/a.png"_s);
        if (kind == u"404"_s) route.replyRaw(404, "no such picture");
        if (kind == u"500"_s) route.replyRaw(500, "broken");
        if (kind == u"201"_s) route.replyRaw(201, png({10, 10}), "image/png");
        if (kind == u"empty"_s) route.replyRaw(200, QByteArray(), "image/png");
        if (kind == u"text"_s) route.replyRaw(200, "this is not a picture", "image/png");
        if (kind == u"huge"_s) {
            QByteArray huge = png({10, 10});
            // Pads a real picture with zeros to exactly one byte over the limit. The start still
            // looks like a PNG, so the size alone is the reason for refusing it.
            huge.append(QByteArray(PictureDownloader::maxBytes + 1 - huge.size(), '\0'));
            route.replyRaw(200, huge, "image/png");
        }
        if (kind == u"drop"_s) route.drop();
        if (kind == u"redirect"_s) {
            // Same machine, another name for it: another origin all the same.
            const QString elsewhere = ground.url(u"b.png"_s).replace(u"127.0.0.1"_s, u"localhost"_s);
            route.replyRaw(302, QByteArray()).header("Location", elsewhere.toUtf8());
            // The target is served with a good picture, so a redirect that was followed would
            // succeed and fail the checks below.
            ground.serve(u"b.png"_s, png({10, 10}));
        }

        QCOMPARE(awaitTask(ground.store->bytes(ground.url(u"a.png"_s))).has_value(), false);
        QCOMPARE(entriesOf(ground.temp.path()), QStringList());
        QVERIFY(!awaitTask(ground.store->has(ground.url(u"a.png"_s))));
        QCOMPARE(ground.fetches(u"b.png"_s), 0);

        // Nothing is remembered of the failure: the next read asks again. (Qt may resend a GET
        // once on a dropped connection, so count what the second read adds.)
        const qsizetype before = ground.fetches(u"a.png"_s);
        QVERIFY(before >= 1);
        awaitTask(ground.store->bytes(ground.url(u"a.png"_s)));
        QVERIFY(ground.fetches(u"a.png"_s) > before);
    }

    // A sync deletes finished pictures that the list does not name, and leaves .part files,
    // folders and links alone. Missing pictures are fetched in batches of three.
    void syncKeepsNamedPicturesAndFetchesTheMissingThreeAtATime() {
        Ground ground;
        const QString folder = ground.temp.path();
        const QByteArray kept = png({20, 20}, Qt::red);
        writeFile(ground.fileOf(u"kept.png"_s), kept);
        // Has the form of a picture's name but belongs to no address in the list, so it is the one
        // entry that must be gone afterwards.
        writeFile(folder + u"/0123456789abcdef0123456789abcdef01234567"_s, png({5, 5}));
        writeFile(folder + u"/89abcdef0123456789abcdef0123456789abcdef.part"_s, "half a pict");
        QVERIFY(QDir(folder).mkdir(u"sub"_s));
        writeFile(folder + u"/sub/inside"_s, "x");
        QTemporaryDir outside;
        writeFile(outside.path() + u"/target"_s, "outside");
        QVERIFY(QFile::link(outside.path() + u"/target"_s, folder + u"/link"_s));

        // The empty entry stands for a record without a picture: it must cause neither a request
        // nor a file.
        QStringList urls{ground.url(u"kept.png"_s), QString()};
        QStringList missing;
        for (int i = 0; i < 7; ++i) {
            const QString name = u"m%1.png"_s.arg(i);
            ground.serve(name, png({30 + i, 30})).delay(400ms);
            urls << ground.url(name);
            missing << ImageStore::fileNameFor(ground.url(name));
        }
        // Named twice here and also being read by a screen, m0 must still be fetched just once.
        urls << ground.url(u"m0.png"_s);
        // A screen already reading one of them shares its read with the sync.
        TaskWatch<PictureBytes> screen(ground.store->bytes(ground.url(u"m0.png"_s)));

        awaitTask(ground.store->sync(urls));
        QTRY_VERIFY(screen.isDone());

        QStringList expected = missing;
        expected << ImageStore::fileNameFor(ground.url(u"kept.png"_s))
                 << u"89abcdef0123456789abcdef0123456789abcdef.part"_s << u"link"_s << u"sub"_s;
        expected.sort();
        QCOMPARE(entriesOf(folder), expected);
        QCOMPARE(readFile(ground.fileOf(u"kept.png"_s)), kept);
        QCOMPARE(readFile(folder + u"/sub/inside"_s), "x");
        QCOMPARE(readFile(outside.path() + u"/target"_s), "outside");
        QCOMPARE(ground.fetches(u"kept.png"_s), 0);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(ground.fetches(u"m%1.png"_s.arg(i)), 1);

        // Each batch starts when the one before it has ended: a gap of about one answer's delay
        // before the 4th and the 7th download, none inside a batch.
        QList<std::chrono::milliseconds> arrivals;
        for (const ReceivedRequest &request : ground.service.requests())
            arrivals << request.receivedAt;
        std::sort(arrivals.begin(), arrivals.end());
        // Seven requests for seven missing pictures. The size is checked first because the lines
        // below index up to 6.
        QCOMPARE(arrivals.size(), 7);
        // Sorted by arrival, 0 to 2 are the first batch, 3 to 5 the second and 6 the third. An
        // answer takes 400 ms, so half of that tells a wait between batches from the small gaps
        // inside one.
        QVERIFY2(arrivals[3] - arrivals[2] >= 200ms, "a 4th download started with three in flight");
        QVERIFY2(arrivals[6] - arrivals[5] >= 200ms, "a 7th download started with three in flight");
        QVERIFY2(arrivals[5] - arrivals[3] < 200ms, "a batch was downloaded one by one");
    }

    // An empty list means that no picture is wanted: the finished ones go, the unfinished download
    // stays, and the service is not asked for anything.
    void syncWithNothingNamedKeepsOnlyPartFiles() {
        Ground ground;
        const QString folder = ground.temp.path();
        writeFile(ground.fileOf(u"a.png"_s), png({5, 5}));
        writeFile(ground.fileOf(u"b.png"_s), png({6, 6}));
        writeFile(ground.fileOf(u"c.png"_s) + u".part"_s, "half");

        awaitTask(ground.store->sync({}));
        QCOMPARE(entriesOf(folder),
                 QStringList{ImageStore::fileNameFor(ground.url(u"c.png"_s)) + u".part"_s});
        QCOMPARE(ground.service.requests().size(), 0);
    }

    // Unlike sync, this also removes .part files, nested folders and links. A link is removed as
    // an entry and not followed, so its target outside must keep its content.
    void clearEmptiesTheFolderAndKeepsIt() {
        Ground ground;
        const QString folder = ground.temp.path();
        writeFile(ground.fileOf(u"a.png"_s), png({5, 5}));
        writeFile(ground.fileOf(u"b.png"_s) + u".part"_s, "half");
        QVERIFY(QDir(folder).mkpath(u"sub/deeper"_s));
        writeFile(folder + u"/sub/deeper/inside"_s, "x");
        QTemporaryDir outside;
        writeFile(outside.path() + u"/target"_s, "outside");
        QVERIFY(QFile::link(outside.path() + u"/target"_s, folder + u"/link"_s));

        awaitTask(ground.store->clear());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(entriesOf(folder), QStringList());
        QCOMPARE(readFile(outside.path() + u"/target"_s), "outside");
        QVERIFY(!awaitTask(ground.store->has(ground.url(u"a.png"_s))));
    }

    // The parent folder does not exist yet, so init has to create the whole path.
    void initMakesTheStoreOrNone() {
        QTemporaryDir temp;
        const QString folder = temp.path() + u"/support/images"_s;
        awaitTask(ImageStore::init(folder));
        QVERIFY(ImageStore::instance());
        QCOMPARE(ImageStore::instance()->folder(), folder);
        QVERIFY(QFileInfo(folder).isDir());

        initWithoutStore(temp);
        // The store made above must be gone after the failed init; otherwise the till would go on
        // using the old folder.
        QCOMPARE(ImageStore::instance(), nullptr);

        QVERIFY(ImageStore::defaultFolder().endsWith(u"/images"_s));
    }

    void screensShowPicturesFourHundredWide_data() {
        QTest::addColumn<bool>("withStore");
        QTest::newRow("through the store") << true;
        QTest::newRow("straight from the network") << false;
    }
    void screensShowPicturesFourHundredWide() {
        QFETCH(bool, withStore);
        Ground ground;
        const QString storeFolder = ground.temp.path() + u"/images"_s;
        if (withStore)
            awaitTask(ImageStore::init(storeFolder));
        else
            initWithoutStore(ground.temp);
        QCOMPARE(ImageStore::instance() != nullptr, withStore);
        // An address with a query, an escape and a slash inside a value comes through whole.
        ground.serve(u"pic.png"_s, png({800, 600}));
        // %2F must arrive as part of the value. Decoded too early it would turn into a plain slash
        // in the address, and encoded again it would reach the service as the text %2F.
        const QString address = ground.url(u"pic.png?v=2&w=a%2Fb"_s);

        Screen screen;
        const auto image = screen.show(cachedImage(address));
        QTRY_VERIFY(statusOf(*image) != Loading);
        QCOMPARE(statusOf(*image), int(Ready));
        // 800 by 600 is halved to a width of 400, and the height follows to 300, which keeps the
        // proportions.
        QCOMPARE(image->implicitWidth(), 400.0);
        QCOMPARE(image->implicitHeight(), 300.0);
        QCOMPARE(ground.fetches(u"pic.png"_s), 1);
        QCOMPARE(ground.service.last().queryValue(u"w"_s), u"a/b"_s);
        // The file must be named after the whole address, query included. Without a store the
        // folder was never made, so nothing may be there.
        QCOMPARE(QFileInfo::exists(storeFolder + u"/"_s + ImageStore::fileNameFor(address)), withStore);
    }

    void failedLoadIsTriedAgain() {
        Ground ground;
        awaitTask(ImageStore::init(ground.temp.path() + u"/images"_s));
        ground.service.on("GET", u"img/late.png"_s).replyRaw(404, "not yet");
        const QString address = ground.url(u"late.png"_s);
        Screen screen;

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(
                                               u"The picture at "_s + address + u" could not be loaded."_s)));
        auto image = screen.show(cachedImage(address));
        QTRY_VERIFY(statusOf(*image) != Loading);
        QCOMPARE(statusOf(*image), int(Error));
        // Destroys the item that failed, so the second attempt starts from a new one, as when a
        // screen is opened again.
        image.reset();

        ground.serve(u"late.png"_s, png({100, 50}));
        image = screen.show(cachedImage(address));
        QTRY_VERIFY(statusOf(*image) != Loading);
        QCOMPARE(statusOf(*image), int(Ready));
        // Counts both attempts: the 404 was not remembered by the store or by the engine, so the
        // second item caused a request of its own.
        QCOMPARE(ground.fetches(u"late.png"_s), 2);
    }

    void refusedAddressesShowNoPicture_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << u"file:///usr/share/pixmaps/debian-logo.png"_s;
        QTest::newRow("qrc") << u"qrc:/qt/qml/Tavrilo/app/assets/fonts/OFL.txt"_s;
        // Holds a picture that would decode, so the Error status must come from refusing the kind
        // of address and not from bad bytes.
        QTest::newRow("data") << u"data:image/png;base64,"_s + QString::fromLatin1(png({8, 8}).toBase64());
        QTest::newRow("relative") << u"img/a.png"_s;
    }
    void refusedAddressesShowNoPicture() {
        QFETCH(QString, address);
        QTemporaryDir temp;
        initWithoutStore(temp); // the network path refuses them too
        Screen screen;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be loaded"_s));
        const auto image = screen.show(cachedImage(address));
        QTRY_VERIFY(statusOf(*image) != Loading);
        QCOMPARE(statusOf(*image), int(Error));
    }
};

// Unlike a test of plain logic, this one needs a GUI application object, because it creates Qt
// Quick items.
QTEST_MAIN(TestImageStore)
#include "tst_image_store.moc"
