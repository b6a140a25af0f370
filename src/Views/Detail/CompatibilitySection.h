#pragma once

#include "Models/AppRow.h"
#include "Models/VersionCell.h"
#include "Views/Detail/DetailEnvironment.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace Quillmarten {

class DetailGroup;
class ExpansionState;

// One release of the compatibility card.
struct CompatibilityRowModel
{
    QString key; // the release key; tells the rows apart
    QString versionName;
    QString versionDetail;
    VersionCell cell;
    bool isFocus = false;

    std::optional<CommunityResult> verdict() const;
    // The verdict word, " — " and the short counts line.
    QString tooltip() const;
    // What assistive technologies read for the row: release, verdict, counts, developer
    // statement and, on the focus row, "current macOS".
    QString accessibilityLabel() const;

    friend bool operator==(const CompatibilityRowModel &, const CompatibilityRowModel &) = default;
};

// The "Compatibility" card: newest release first, every release on which the catalog holds
// reports or a developer statement, with its verdict badge, counts, developer seal and reference
// link; the focus release stands out. Everything comes from the row; only whether the card is
// open is kept, for as long as the section lives.
class CompatibilitySection : public QWidget
{
    Q_OBJECT

public:
    CompatibilitySection(const AppRow &row, const QString &focusKey, bool compact,
                         const DetailEnvironment &environment, QWidget *parent = nullptr);
    ~CompatibilitySection() override;

    // Shows the new row and focus release; the content is built anew only when what it shows
    // has changed.
    void setInputs(const AppRow &row, const QString &focusKey);

    // Computed afresh from the matched catalog record, not from the row's cells.
    static QList<CompatibilityRowModel> rowModels(const AppRow &row, const QString &focusKey);

    const QList<CompatibilityRowModel> &models() const { return m_models; }
    ExpansionState &expansion() const { return *m_expansion; }
    DetailGroup *card() const { return m_card; }

private:
    void buildContent(QVBoxLayout &content);

    bool m_compact;
    DetailEnvironment m_environment;
    QList<CompatibilityRowModel> m_models;
    ExpansionState *m_expansion;
    DetailGroup *m_card;
};

} // namespace Quillmarten
