#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Quillmarten {

// The identity of one user's report on one application version and release: a new report with an
// equal key replaces the earlier one.
struct DedupKey
{
    QString platform;
    QString platformVersion;
    QString appVersion;
    QString user;

    bool operator==(const DedupKey &) const = default;

    // True when the stored record has all four children as texts equal to the key's; extra
    // children do not matter.
    bool matches(const QJsonObject &record) const;
};

// The id of a child record that matches `key`, in the object's own order; none when no child
// matches. With several matches, callers may rely only on getting one of them.
std::optional<QString> findExistingReportID(const QJsonObject &children, const DedupKey &key);

} // namespace Quillmarten
