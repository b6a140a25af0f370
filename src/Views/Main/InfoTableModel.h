#pragma once

#include "Views/Main/AppTableModel.h"

namespace Quillmarten {

// The information lens: the application, the focus release's verdict and the facts columns.
class InfoTableModel : public AppTableModel
{
    Q_OBJECT

public:
    using AppTableModel::AppTableModel;

    // The Update column is there only while `checkAppUpdates` is on.
    void show(const AppRowList &rows, const QString &focusKey, bool checkAppUpdates);
};

} // namespace Quillmarten
