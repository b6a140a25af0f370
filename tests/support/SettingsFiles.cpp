/*
 * Builds settings fixtures and text helpers for tests of the settings file: maps of values under
 * the program's keys, the exact bytes UserDefaults writes for them, asserted edits and line
 * lookups, and a printable form of a JSON mistake for failure messages.
 */
#include "SettingsFiles.h"

#include "Platform/UserDefaults.h"
#include "TestFiles.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace Quillmarten {

QVariantMap settingsInUse()
{
    return {
        {u"analytics.firstLaunchRecorded"_s, true},
        {u"analytics.installID"_s, u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s},
        {u"checkAppUpdates"_s, false},
        {u"focusKey"_s, u"sequoia"_s},
        {u"mainWindowFrame"_s,
         QVariantMap{
             {u"height"_s, 700}, {u"maximized"_s, false}, {u"width"_s, 1100}, {u"x"_s, 40}, {u"y"_s, 60}}},
        {u"sourceDirectories"_s, QStringList{u"/Volumes/Mac/Applications"_s}},
        {u"tableLens"_s, u"info"_s},
    };
}

QVariantMap settingsAfterADetailWindow()
{
    QVariantMap settings = settingsInUse();
    // Adds the second nested object; every other entry is the same as in settingsInUse.
    settings.insert(
        u"detailWindowFrame"_s,
        QVariantMap{
            {u"height"_s, 640}, {u"maximized"_s, false}, {u"width"_s, 460}, {u"x"_s, 100}, {u"y"_s, 80}});
    return settings;
}

QByteArray settingsFileAsWritten(const QVariantMap &settings)
{
    // The temporary folder and its file are removed when the function returns, after the bytes
    // have been read back.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"settings.json"_s);
    {
        // The writer lives in its own block, so whatever it does when destroyed has happened
        // before readFile runs.
        UserDefaults writer(path);
        for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
            writer.setValue(setting.key(), setting.value());
    }
    return readFile(path);
}

QByteArray replaced(QByteArray text, const QByteArray &before, const QByteArray &after)
{
    // Q_ASSERT checks only in debug builds; in a release build a missing `before` leaves the text
    // as it was.
    Q_ASSERT(text.contains(before));
    return text.replace(before, after);
}

qsizetype lineOf(const QByteArray &text, const QByteArray &needle)
{
    const qsizetype at = text.indexOf(needle);
    Q_ASSERT(at >= 0);
    return text.left(at).count('\n') + 1;
}

char *toString(const JsonMistake &mistake)
{
    // The brace part appears only when the brace is nonzero, and a missing member reads as "(the
    // object)".
    const QString text = u"kind "_s + QString::number(int(mistake.kind)) +
                         (mistake.brace ? u" "_s + QLatin1Char(mistake.brace) : QString()) + u" at "_s +
                         QString::number(mistake.at) + u" line "_s + QString::number(mistake.line) +
                         u" of "_s + mistake.member.value_or(u"(the object)"_s) + u" word \u201C"_s +
                         mistake.word + u"\u201D loss "_s + QString::number(int(mistake.loss));
    // QTest::toString returns a heap copy that QtTest releases after printing it.
    return QTest::toString(text);
}

} // namespace Quillmarten
