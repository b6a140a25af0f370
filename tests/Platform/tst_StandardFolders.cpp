/*
 * Checks where the standard folders land by pointing HOME and the XDG data, cache and state
 * variables at a temporary folder, then comparing each StandardFolders result with the path
 * expected beneath it. Tests may unset variables freely, since init sets all four again before
 * every test.
 */
#include "Platform/StandardFolders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;

class StandardFoldersTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Cleans the joined path so that comparisons do not depend on doubled or trailing slashes.
    QString path(const QString &relative) const { return QDir::cleanPath(m_dir.filePath(relative)); }

private Q_SLOTS:
    void init()
    {
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_STATE_HOME", path(QStringLiteral("state")).toUtf8());
    }

    void foldersFollowTheBaseDirectories()
    {
        QCOMPARE(StandardFolders::applicationSupport(), path(QStringLiteral("data/Quillmarten")));
        QCOMPARE(StandardFolders::caches(), path(QStringLiteral("cache/Quillmarten")));
        QCOMPARE(StandardFolders::logs(), path(QStringLiteral("state/Quillmarten")));
        QCOMPARE(StandardFolders::library(), path(QStringLiteral("data")));
        // The temporary folder follows the system temp path, not any variable set in init.
        QCOMPARE(StandardFolders::temporary(), QDir::cleanPath(QDir::tempPath()));
    }

    void unsetBaseDirectoriesUseTheHomeDefaults()
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(StandardFolders::applicationSupport(), path(QStringLiteral(".local/share/Quillmarten")));
        QCOMPARE(StandardFolders::caches(), path(QStringLiteral(".cache/Quillmarten")));
        QCOMPARE(StandardFolders::logs(), path(QStringLiteral(".local/state/Quillmarten")));
    }

    void relativeStateHomeIsIgnored()
    {
        // A relative value counts as unset, so logs fall back to HOME's .local/state.
        qputenv("XDG_STATE_HOME", "relative/state");
        QCOMPARE(StandardFolders::logs(), path(QStringLiteral(".local/state/Quillmarten")));
    }

    void logsFallBackToTheTemporaryFolder()
    {
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("HOME");
        // With neither variable set, logs go to a Quillmarten folder under the system temp path.
        QCOMPARE(StandardFolders::logs(), QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/Quillmarten"));
    }
};

QTEST_GUILESS_MAIN(StandardFoldersTest)
#include "tst_StandardFolders.moc"
