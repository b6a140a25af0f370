#pragma once

#include "Views/Main/AppTableModel.h"

namespace Quillmarten {

// The compatibility lens: the application and one verdict column per release.
class CompatibilityTableModel : public AppTableModel
{
    Q_OBJECT

public:
    using AppTableModel::AppTableModel;

    // `releaseKeys` newest first; `focusKey` is the release whose column is tinted.
    void show(const AppRowList &rows, const QStringList &releaseKeys, const QString &focusKey);
};

} // namespace Quillmarten
