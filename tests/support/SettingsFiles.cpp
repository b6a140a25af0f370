#include "SettingsFiles.h"

#include "Platform/UserDefaults.h"
#include "TestFiles.h"

#include <QStringList>
#include <QTemporaryDir>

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

QByteArray settingsFileAsWritten(const QVariantMap &settings)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"settings.json"_s);
    {
        UserDefaults writer(path);
        for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
            writer.setValue(setting.key(), setting.value());
    }
    return readFile(path);
}

} // namespace Quillmarten
