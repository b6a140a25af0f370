#include "Platform/SettingWords.h"

#include <atomic>

namespace Quillmarten {

namespace {

// Set once at the start; a settings object may be read on any thread.
std::atomic<SettingWords> namer = nullptr;

} // namespace

void nameSettingsInTheLogBy(SettingWords words)
{
    namer.store(words);
}

QString settingInLogWords(const QString &name)
{
    if (const SettingWords words = namer.load())
        return words(name);
    return u'\u201C' + name + u'\u201D';
}

} // namespace Quillmarten
