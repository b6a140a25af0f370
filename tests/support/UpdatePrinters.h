/*
 * Declares describe and toString for the update-checking values in those values' namespace, and
 * registers metatypes so the plain, list and optional forms can sit in QVariant, for example as
 * QTest data columns or signal arguments.
 */
#pragma once

// Readable QCOMPARE failure output for the update-checking values (found by argument-dependent
// lookup).

#include "Models/UpdateInfo.h"
#include "Models/UpdateSource.h"
#include "Updates/AppcastItem.h"
#include "Updates/ITunesLookupResult.h"

#include <QHash>
#include <QList>
#include <QMetaType>

#include <optional>

namespace Quillmarten {

// describe returns the bare text, for callers that embed it in larger output, as the hash printer
// does.
QString describe(const AppcastItem &item);
QString describe(const UpdateInfo &info);

char *toString(const AppcastItem &item);
char *toString(const QList<AppcastItem> &items);
char *toString(const std::optional<AppcastItem> &item);
char *toString(const std::optional<ITunesLookupResult> &result);
char *toString(const UpdateInfo &info);
char *toString(const std::optional<UpdateInfo> &info);
char *toString(const QHash<QString, UpdateInfo> &infos);
char *toString(const std::optional<UpdateSource> &source);

} // namespace Quillmarten

// Without these declarations, QFETCH and QVariant::value cannot hold these types.
Q_DECLARE_METATYPE(Quillmarten::AppcastItem)
Q_DECLARE_METATYPE(QList<Quillmarten::AppcastItem>)
Q_DECLARE_METATYPE(std::optional<Quillmarten::AppcastItem>)
Q_DECLARE_METATYPE(std::optional<Quillmarten::ITunesLookupResult>)
Q_DECLARE_METATYPE(std::optional<Quillmarten::UpdateSource>)
