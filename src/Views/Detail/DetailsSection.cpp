/*
 * Builds the Details card from four strings derived from the row: framework, bundle identifier,
 * location and catalog match. The strings are stored in m_shown, and the DetailGroup builds its
 * rows by calling buildContent, which reads them back from there. setRow recomputes the strings
 * and asks the card to rebuild only when one differs. The expansion state is parented to this
 * widget and starts open only in the window context.
 */
#include "Views/Detail/DetailsSection.h"

#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/DetailRow.h"
#include "Views/Detail/ExpansionState.h"

#include <QVBoxLayout>

namespace Quillmarten {

namespace {

// The em dash shown for a value that is not known.
const QString missing = QStringLiteral("\u2014");

} // namespace

DetailsSection::DetailsSection(const AppRow &row, AppDetailContext context, QWidget *parent)
    : QWidget(parent)
    , m_shown(values(row))
    , m_expansion(new ExpansionState(context == AppDetailContext::window, this))
{
    // m_shown is already filled by the initializer list, so buildContent has values to read if the
    // card builds its content as it is made.
    m_card = new DetailGroup(
        tr("Details"), isCompact(context), std::nullopt, m_expansion,
        [this](QVBoxLayout &content) { buildContent(content); }, this);
    holdCard(*this, m_card);
}

DetailsSection::~DetailsSection() = default;

void DetailsSection::setRow(const AppRow &row)
{
    Values now = values(row);
    // Equal values skip the rebuild, so unchanged data keeps the existing row widgets.
    if (now == m_shown)
        return;
    m_shown = std::move(now);
    m_card->rebuildContent();
}

QString DetailsSection::frameworkText(const AppRow &row)
{
    // Missing info and an unknown framework both show the dash.
    if (!row.info || !row.info->framework)
        return missing;
    if (*row.info->framework == AppFramework::swiftUI)
        return tr("SwiftUI-based");
    return displayName(*row.info->framework);
}

QString DetailsSection::matchDescription(const AppRow &row)
{
    if (!row.match)
        return tr("Not in Quillmarten database");
    const CatalogApp &record = row.match->catalogApp;
    // Without a name the slug stands in: a record with no name and slug "notes" reads "notes ·
    // Exact name".
    const QString name = record.name.value_or(record.slug);
    switch (row.match->confidence) {
    case AppMatch::Confidence::bundleId:
        return name + tr(" \u00b7 Bundle ID");
    case AppMatch::Confidence::exactName:
        return name + tr(" \u00b7 Exact name");
    case AppMatch::Confidence::suggestion:
        break;
    }
    // Reached for a suggestion, which breaks out of the switch, and for any other confidence
    // value.
    return name + tr(" \u00b7 Suggested (low confidence)");
}

DetailsSection::Values DetailsSection::values(const AppRow &row)
{
    return Values{frameworkText(row), row.installed.bundleId.value_or(missing),
                  bundlePathText(row.installed.path), matchDescription(row)};
}

void DetailsSection::buildContent(QVBoxLayout &content)
{
    // Dividers go only between rows: four rows and three dividers.
    content.addWidget(new DetailRow(tr("Built with"), m_shown.framework));
    content.addWidget(new Divider);
    content.addWidget(new DetailRow(tr("Bundle ID"), m_shown.bundleId));
    content.addWidget(new Divider);
    content.addWidget(new DetailRow(tr("Location"), m_shown.location));
    content.addWidget(new Divider);
    content.addWidget(new DetailRow(tr("Match"), m_shown.match));
}

} // namespace Quillmarten
