/*
 * Declares the readable texts that QTest prints for catalog values when a comparison fails, plus
 * the metatype declarations these values need as test data. The describe() functions give one
 * value's text as a QString, and the toString() overloads give the text that QTest prints,
 * covering single values, optionals and whole collections.
 */
#pragma once

// Readable QCOMPARE failure output for the catalog values (found by argument-dependent lookup).

#include "Models/CatalogApp.h"
#include "Models/CatalogIndex.h"
#include "Models/CommunityResult.h"
#include "Models/VersionCell.h"

#include <QMetaType>

#include <optional>

namespace Quillmarten {

// One value as a QString, usable alone or inside the text for a larger value.
QString describe(const RawStatusEntry &entry);
QString describe(const DeveloperStatus &statement);
QString describe(const CatalogApp &app);
QString describe(const VersionAggregate &aggregate);
QString describe(const VersionCell &cell);

// QTest takes ownership of the returned text and releases it with delete[], so each overload must
// hand out new[] storage.
char *toString(const RawStatusEntry &entry);
char *toString(const DeveloperStatus &statement);
char *toString(const CatalogApp &app);
char *toString(const std::optional<CatalogApp> &app);
char *toString(const CatalogApps &apps);
char *toString(const CatalogIndex &index);
char *toString(const std::optional<CommunityResult> &result);
char *toString(const VersionAggregate &aggregate);
char *toString(const std::optional<VersionAggregate> &aggregate);
char *toString(const VersionCells &cells);

} // namespace Quillmarten

// Lets these types serve as QTest data columns and travel in a QVariant.
Q_DECLARE_METATYPE(std::optional<Quillmarten::CatalogApp>)
Q_DECLARE_METATYPE(Quillmarten::CatalogApps)
Q_DECLARE_METATYPE(std::optional<Quillmarten::CommunityResult>)
Q_DECLARE_METATYPE(Quillmarten::RawStatusEntry)
Q_DECLARE_METATYPE(Quillmarten::VersionAggregate)
Q_DECLARE_METATYPE(std::optional<Quillmarten::VersionAggregate>)
Q_DECLARE_METATYPE(Quillmarten::VersionCells)
Q_DECLARE_METATYPE(std::optional<QString>)
