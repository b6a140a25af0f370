/*
 * Checks AppIconCache, which decodes application icons on a thread pool through a loader function,
 * keeps one entry per bundle path and emits iconReady with the path when an icon is done. It also
 * checks AppIconView, which draws a cached icon at its own size. icon() returns nothing while a
 * decode is pending and does not start a second decode for the same path. CountingLoader counts
 * loader calls and can hold each decode on a semaphore until the test releases it. The other tests
 * build real bundles to exercise loadIcon, compare the decoding thread's scheduling with the test
 * thread's, and make sure painting on Qt's global pool does not wait for decodes.
 */
#include "BundleBuilder.h"
#include "IcnsBuilder.h"
#include "ThreadScheduling.h"

#include "Backend/AppIcon.h"
#include "Views/Common/AppIconCache.h"
#include "Views/Common/AppIconView.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <thread>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// A loader that counts its calls and, while held, does not return.
struct CountingLoader
{
    // Shared, so that the test can still read the count after copies of the loader run on pool
    // threads.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    // Starts with no permits, so a held loader blocks in acquire until the test releases one
    // permit per call.
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    bool held = false;

    AppIconCache::Loader loader() const
    {
        // Captures held by value when loader() is called, so changing held afterwards does not
        // affect a loader already handed out.
        return [calls = calls, gate = gate, held = held](const QString &) {
            ++*calls;
            if (held)
                gate->acquire();
            return IcnsBuilder::filled(16, Qt::magenta);
        };
    }
};

// Returns a cached icon at once, otherwise waits for iconReady and the entry. The lambda gives
// QTRY_VERIFY a void function to return from on failure. In that case the test is failed and a
// null image is returned.
QImage awaitIcon(AppIconCache &cache, const QString &path)
{
    if (auto icon = cache.icon(path))
        return *icon;
    QSignalSpy ready(&cache, &AppIconCache::iconReady);
    [&] { QTRY_VERIFY(ready.count() > 0 && cache.icon(path).has_value()); }();
    return cache.icon(path).value_or(QImage());
}

} // namespace

class TestAppIconCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QThreadPool m_pool;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void decodesOncePerPath()
    {
        CountingLoader counting;
        counting.held = true;
        AppIconCache cache(counting.loader(), &m_pool);
        QSignalSpy ready(&cache, &AppIconCache::iconReady);
        const QString path = u"/Applications/Held.app"_s;

        QCOMPARE(cache.icon(path), std::nullopt);
        // The path is still decoding: the second call must not start another decode.
        QCOMPARE(cache.icon(path), std::nullopt); // still decoding: not asked again
        QTRY_COMPARE(counting.calls->load(), 1);
        // One permit lets the single held decode finish.
        counting.gate->release();

        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(ready.first().first().toString(), path);
        QCOMPARE(cache.icon(path)->pixelColor(0, 0), QColor(Qt::magenta));
        cache.icon(path);
        // The cached entry is served without another loader call.
        QCOMPARE(counting.calls->load(), 1);

        // Another path is another entry.
        counting.gate->release();
        awaitIcon(cache, u"/Applications/Other.app"_s);
        QCOMPARE(counting.calls->load(), 2);
    }

    void bundleIcons_data()
    {
        QTest::addColumn<QString>("bundle"); // built into the test folder; empty: a path with nothing there
        QTest::addColumn<QColor>("centre");  // invalid: the generic application icon

        const QString dir = m_dir.path();
        // The icns holds a 16-pixel blue image and a 512-pixel red one. A red centre shows that
        // the larger image is used, scaled down to at most largestSide.
        QTest::newRow("own icon") << BundleBuilder(u"Red.app"_s)
                                         .info(u"CFBundleIconFile"_s, u"AppIcon"_s)
                                         .resource(u"AppIcon.icns"_s,
                                                   IcnsBuilder()
                                                       .image(IcnsBuilder::filled(16, Qt::blue))
                                                       .image(IcnsBuilder::filled(512, Qt::red))
                                                       .build())
                                         .build(dir)
                                  << QColor(Qt::red);
        // The icon name given with its .icns extension must also resolve; the 32-pixel image is
        // kept.
        QTest::newRow("small icon kept as it is")
            << BundleBuilder(u"Small.app"_s)
                   .info(u"CFBundleIconFile"_s, u"AppIcon.icns"_s)
                   .resource(u"AppIcon.icns"_s,
                             IcnsBuilder().image(IcnsBuilder::filled(32, Qt::green)).build())
                   .build(dir)
            << QColor(Qt::green);
        QTest::newRow("no icon named") << BundleBuilder(u"Plain.app"_s).build(dir) << QColor();
        // An icon file that fails to decode falls back to the generic icon, as a missing one does.
        QTest::newRow("icon that does not decode")
            << BundleBuilder(u"Broken.app"_s)
                   .info(u"CFBundleIconFile"_s, u"AppIcon"_s)
                   .resource(u"AppIcon.icns"_s, QByteArrayLiteral("icns\0\0\0\x10garbage!"))
                   .build(dir)
            << QColor();
        QTest::newRow("nothing at the path") << QString() << QColor();
    }

    void bundleIcons()
    {
        QFETCH(QString, bundle);
        QFETCH(QColor, centre);
        // An empty bundle column means a Gone.app path inside the test folder where nothing
        // exists.
        const QString path = bundle.isEmpty() ? m_dir.filePath(u"Gone.app"_s) : bundle;

        AppIconCache cache(&AppIconCache::loadIcon, &m_pool);
        const QImage icon = awaitIcon(cache, path);
        QVERIFY(!icon.isNull());
        QVERIFY(icon.width() <= AppIconCache::largestSide && icon.height() <= AppIconCache::largestSide);
        if (centre.isValid()) {
            QCOMPARE(icon.pixelColor(icon.width() / 2, icon.height() / 2), centre);
        } else {
            // One generic picture, drawn once and shared by every bundle without an icon.
            QCOMPARE(icon.cacheKey(), AppIconCache::loadIcon(m_dir.filePath(u"Elsewhere.app"_s)).cacheKey());
            QCOMPARE(icon.size(), QSize(AppIconCache::largestSide, AppIconCache::largestSide));
            // One pixel is compared with genericAppIcon scaled the same way, with both converted
            // to ARGB32 so that a difference in format does not count.
            const QImage generic =
                genericAppIcon().scaled(icon.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32).pixelColor(64, 64),
                     generic.convertToFormat(QImage::Format_ARGB32).pixelColor(64, 64));
        }
    }

    void viewsOfOnePathShareOneEntry()
    {
        CountingLoader counting;
        AppIconCache cache(counting.loader(), &m_pool);
        // Different sizes, and URLs whose texts differ but whose paths are the same.
        AppIconView small(QUrl(u"file:///Applications/Shared.app"_s), 28, cache);
        AppIconView large(QUrl(u"file:///Applications/Shared.app/"_s), 48, cache);
        // The trailing slash does not change the path, so both views use one cache entry.
        QCOMPARE(small.bundlePath(), large.bundlePath());
        QCOMPARE(small.sizeHint(), QSize(28, 28));
        QCOMPARE(large.sizeHint(), QSize(48, 48));

        // Before the icon is there the views draw nothing; once it is, both draw it at their size.
        QVERIFY(small.grab().toImage().pixelColor(14, 14) != QColor(Qt::magenta));
        awaitIcon(cache, small.bundlePath());
        QCOMPARE(small.grab().toImage().pixelColor(14, 14), QColor(Qt::magenta));
        QCOMPARE(large.grab().toImage().pixelColor(47, 47), QColor(Qt::magenta));
        // Two views at two sizes still cost a single decode.
        QCOMPARE(counting.calls->load(), 1);
    }

    void viewRepaintsWhenItsIconArrives()
    {
        CountingLoader counting;
        AppIconCache cache(counting.loader(), &m_pool);
        AppIconView view(QUrl::fromLocalFile(u"/Applications/Late.app"_s), 32, cache);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Showing the view makes it ask the cache by itself. Only a repaint after iconReady turns
        // its centre magenta.
        QTRY_COMPARE(counting.calls->load(), 1);
        QTRY_COMPARE(view.grab().toImage().pixelColor(16, 16), QColor(Qt::magenta));
    }

    void iconIsHiddenFromAccessibility()
    {
        CountingLoader counting;
        AppIconCache cache(counting.loader(), &m_pool);
        AppIconView view(QUrl::fromLocalFile(u"/Applications/Any.app"_s), 32, cache);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        // The icon carries no information of its own, so the view reports itself as invisible to
        // assistive technology.
        QVERIFY(accessible->state().invisible);
    }

    // Decoding is background work: it gives way to the window.
    void decodesAsBackgroundWork()
    {
        // The scheduling of the test's own thread is the baseline the decoding thread is compared
        // with.
        const std::optional<ThreadScheduling> window = threadScheduling();
        if (!window)
            QSKIP("This system keeps no scheduling per thread to compare.");
        // Atomic because the loader writes it on a decoding thread while the test reads it here.
        auto decoder = std::make_shared<std::atomic<ThreadScheduling>>(*window);
        // Unlike the earlier tests, no pool is passed, so decoding runs on threads the cache
        // chooses.
        AppIconCache cache([decoder](const QString &) {
            decoder->store(threadScheduling().value_or(ThreadScheduling()));
            return IcnsBuilder::filled(16, Qt::magenta);
        });
        awaitIcon(cache, u"/Applications/Scheduling.app"_s);
        // On failure, the message describes the scheduling the decoding thread had.
        QVERIFY2(scheduledAsBackground(decoder->load(), *window), qPrintable(describe(decoder->load())));
    }

    // Qt spreads a large translucent fill over its global pool and waits for it there: icons that
    // take long to decode must not keep the window from painting.
    void paintingDoesNotWaitForDecodes()
    {
        CountingLoader counting;
        counting.held = true;
        // No pool is passed, so this test shows which threads the cache decodes on by default.
        AppIconCache cache(counting.loader());
        QSignalSpy ready(&cache, &AppIconCache::iconReady);
        QThreadPool &painting = *QThreadPool::globalInstance();
        // More paths than Qt's pool and the ideal thread count together, so held decodes could
        // fill whichever pool they land on.
        const int icons = painting.maxThreadCount() + QThread::idealThreadCount();
        for (int icon = 0; icon < icons; ++icon)
            QCOMPARE(cache.icon(u"/Applications/Slow %1.app"_s.arg(icon)), std::nullopt);
        // Every decoding thread is held: all of Qt's pool, or all the program may take.
        QTRY_VERIFY(painting.activeThreadCount() == painting.maxThreadCount() ||
                    counting.calls->load() >= std::max(QThread::idealThreadCount() - 1, 1));

        // Should the paint wait for the decodes after all, they are let go in the end.
        QSemaphore painted;
        // If the fill blocks on a busy global pool, the watchdog frees every held decode after 10
        // seconds so the run can end. The elapsed-time check then fails.
        std::thread watchdog([&] {
            painted.tryAcquire(1, 10000);
            counting.gate->release(icons);
        });
        QElapsedTimer paint;
        paint.start();
        QImage window(800, 600, QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::white);
        // An 800x600 fill at alpha 128 is the large translucent fill that, per the comment above,
        // Qt spreads over its global pool.
        QPainter(&window).fillRect(window.rect(), QColor(30, 60, 90, 128));
        const qint64 elapsed = paint.elapsed();
        painted.release();
        watchdog.join();
        // Under 5 seconds, well short of the watchdog's 10, means the paint did not wait for the
        // decodes to be released.
        QCOMPARE_LT(elapsed, 5000);
        QVERIFY(window.pixelColor(400, 300) != QColor(Qt::white));
        // After the release, every held decode finishes and emits iconReady once.
        QTRY_COMPARE(ready.count(), icons);
    }

    // Lets any decode still running on the member pool finish before the test case ends.
    void cleanupTestCase() { m_pool.waitForDone(); }
};

QTEST_MAIN(TestAppIconCache)
#include "tst_AppIconCache.moc"
