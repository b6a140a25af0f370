#pragma once

#include "ViewModels/AppRowComparator.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace Quillmarten {

// One column of the table in either lens: what its cells show, its header, the sort key it writes
// into the list's sort order, and its widths in points.
struct AppTableColumn
{
    Q_DECLARE_TR_FUNCTIONS(AppTableColumn)

public:
    enum class Kind
    {
        app,
        release, // one release's verdict, in the compatibility lens
        focus,   // the focus release's verdict, in the information lens
        version,
        update,
        size,
        architecture,
        framework,
    };

    struct Widths
    {
        int minimum = 0;
        int ideal = 0;
        int maximum = 0;

        bool operator==(const Widths &) const = default;
    };

    Kind kind = Kind::app;
    QString releaseKey; // release and focus columns
    QString header;
    AppRowComparator comparator;
    Widths widths;

    // What stays the same column while the lens is shown: a release column is its release, the
    // focus column stays itself when the focus moves to another release.
    QString identity() const;
    bool isVerdict() const { return kind == Kind::release || kind == Kind::focus; }
    // The header's whole name, for a header cut short: a release's column adds its family and
    // version to the release's name.
    QString fullHeader() const;

    bool operator==(const AppTableColumn &) const = default;

    // The compatibility lens: the application, then one column per release key, in that order.
    static QList<AppTableColumn> compatibilityColumns(const QStringList &releaseKeys);
    // The information lens; the Update column only while update checks are on.
    static QList<AppTableColumn> infoColumns(const QString &focusKey, bool checkAppUpdates);
};

} // namespace Quillmarten
