#pragma once

#include "Models/AppRow.h"
#include "Views/Detail/AppDetailContext.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace Quillmarten {

class DetailGroup;
class ExpansionState;

// The "Details" card: the framework the application is built with, its bundle identifier, where
// it lies and how it was matched to the catalog. It starts closed in the inspector and open in a
// detail window, and keeps what the user chose for as long as the pane shows the same bundle path.
class DetailsSection : public QWidget
{
    Q_OBJECT

public:
    DetailsSection(const AppRow &row, AppDetailContext context, QWidget *parent = nullptr);
    ~DetailsSection() override;

    // New data for the same application changes the rows in place; the card stays as it was.
    void setRow(const AppRow &row);

    // "—" until the framework is known; "SwiftUI-based" for SwiftUI.
    static QString frameworkText(const AppRow &row);
    // "Not in Quillmarten database", or the record's name (its slug without one) and how it
    // was matched.
    static QString matchDescription(const AppRow &row);

    ExpansionState &expansion() const { return *m_expansion; }
    DetailGroup *card() const { return m_card; }

private:
    struct Values
    {
        QString framework;
        QString bundleId;
        QString location;
        QString match;

        bool operator==(const Values &) const = default;
    };

    static Values values(const AppRow &row);
    void buildContent(QVBoxLayout &content);

    Values m_shown;
    ExpansionState *m_expansion;
    DetailGroup *m_card;
};

} // namespace Quillmarten
