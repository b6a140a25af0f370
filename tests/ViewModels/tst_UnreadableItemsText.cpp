/*
 * Checks that unreadableItemLines turns items that could not be read into user-facing lines, one
 * per item, each naming its kind, path and reason. Longer lists are cut short: four items still
 * give four lines, while 2000 give the first three and a count of the other 1997. The helpers in
 * the anonymous namespace build folder and app items with fixed reasons. Each data row pairs an
 * item list with the exact lines expected, and the lines slot compares the two.
 */
#include "ViewModels/UnreadableItemsText.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registers UnreadableItem with Qt's meta-type system so that QList<UnreadableItem> can be a QTest
// data column.
Q_DECLARE_METATYPE(Quillmarten::UnreadableItem)

namespace {

UnreadableItem folder(const QString &path)
{
    return {UnreadableItem::Kind::folder, path, u"Permission denied"_s};
}

UnreadableItem app(const QString &path)
{
    return {UnreadableItem::Kind::app, path, u"Contents/Info.plist: Is a directory"_s};
}

// Builds count app items numbered from 1, from /Apps/1.app to /Apps/<count>.app; a count of 0 or
// less gives an empty list.
QList<UnreadableItem> apps(int count)
{
    QList<UnreadableItem> items;
    for (int i = 1; i <= count; ++i)
        items.append(app(u"/Apps/%1.app"_s.arg(i)));
    return items;
}

} // namespace

class TestUnreadableItemsText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QList<UnreadableItem>>("items");
        QTest::addColumn<QStringList>("lines");

        // An empty list must yield no lines at all, not a summary line.
        QTest::newRow("everything read") << QList<UnreadableItem>() << QStringList();
        // A path holding "%2" is shown as it is, not filled in with the reason.
        QTest::newRow("a folder and an app, each exactly")
            << QList<UnreadableItem>{folder(u"/Volumes/My Apps %2"_s), app(u"/Apps/Secret.app"_s)}
            << QStringList{
                   u"Couldn't read the folder /Volumes/My Apps %2 \u2014 Permission denied"_s,
                   u"Couldn't read the app /Apps/Secret.app \u2014 Contents/Info.plist: Is a directory"_s};
        // Four items is the edge case: summarising only the fourth would read as one more, so all
        // four get their own line.
        QTest::newRow("four: the last has a line of its own rather than \"1 more\"")
            << apps(4)
            << QStringList{u"Couldn't read the app /Apps/1.app \u2014 Contents/Info.plist: Is a directory"_s,
                           u"Couldn't read the app /Apps/2.app \u2014 Contents/Info.plist: Is a directory"_s,
                           u"Couldn't read the app /Apps/3.app \u2014 Contents/Info.plist: Is a directory"_s,
                           u"Couldn't read the app /Apps/4.app \u2014 Contents/Info.plist: Is a directory"_s};
        // 2000 items, of which three are listed, leaves 2000 - 3 = 1997 for the summary line.
        QTest::newRow("many: the first three, then how many more")
            << apps(2000)
            << QStringList{u"Couldn't read the app /Apps/1.app \u2014 Contents/Info.plist: Is a directory"_s,
                           u"Couldn't read the app /Apps/2.app \u2014 Contents/Info.plist: Is a directory"_s,
                           u"Couldn't read the app /Apps/3.app \u2014 Contents/Info.plist: Is a directory"_s,
                           u"1997 more couldn't be read; the log names them."_s};
    }

    void lines()
    {
        QFETCH(QList<UnreadableItem>, items);
        QFETCH(QStringList, lines);
        QCOMPARE(unreadableItemLines(items), lines);
    }
};

QTEST_GUILESS_MAIN(TestUnreadableItemsText)
#include "tst_UnreadableItemsText.moc"
