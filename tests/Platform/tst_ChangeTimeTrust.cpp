#include "Platform/ChangeTimeTrust.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class TestChangeTimeTrust : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What cannot be told to keep change times is not trusted: a file system of a type not known
    // for it, or a path that cannot be looked at.
    void fileSystemsNotKnownToSetChangeTimes_data()
    {
        QTest::addColumn<QString>("path");

        QTest::newRow("proc") << u"/proc/self"_s;
        QTest::newRow("nothing there") << u"/nonexistent/Info.plist"_s;
        QTest::newRow("no path") << QString();
    }

    void fileSystemsNotKnownToSetChangeTimes()
    {
        QFETCH(QString, path);
        QVERIFY(!ChangeTimeTrust::setsChangeTimes(path));
    }
};

QTEST_GUILESS_MAIN(TestChangeTimeTrust)
#include "tst_ChangeTimeTrust.moc"
