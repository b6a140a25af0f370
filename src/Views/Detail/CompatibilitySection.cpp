/*
 * Builds the Compatibility card, modelling one row per release that has community reports or a
 * developer statement. Each time the card opens, those models become row widgets separated by
 * dividers. The rows are laid out twice: first each measures its natural trailing widths, then
 * every row is widened to the largest verdict word, counts line and reference of all rows, so the
 * badges line up. setInputs recomputes the models and rebuilds the open card only when they
 * differ.
 */
#include "Views/Detail/CompatibilitySection.h"

#include "Models/MacOSVersionTable.h"
#include "Platform/WebAddress.h"
#include "Platform/Workspace.h"
#include "Views/Common/Accessibility.h"
#include "Views/Common/CompatibilityTexts.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/ExpansionState.h"
#include "Views/Detail/VerdictBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace Quillmarten {

namespace {

constexpr int rowSpacing = 8;
constexpr int rowPadding = 4;
constexpr int nameSpacing = 1;
constexpr qreal focusCornerRadius = 5;
constexpr double focusOpacity = 0.08;
// A reference that is not a web address is shown as text, cut to this width so that the row
// keeps its badge and counts.
constexpr int referenceTextWidth = 120;

// The widths of what follows the badge on a row: the verdict word, the counts line and the
// reference. Every row of the card takes the widest of each, so the badges stand in one column.
struct TrailingWidths
{
    int word = 0;
    int counts = 0;
    int reference = 0;
};

// One release's line; the focus release lies on a faint accent background.
class CompatibilityRowView : public QWidget
{
public:
    // Left info block: the name over the release detail, a stretch, the badge, the verdict word
    // and the counts. Right: the reference slot. Compact rows leave out the verdict word, so
    // m_word stays null.
    CompatibilityRowView(const CompatibilityRowModel &model, bool compact, Workspace &workspace)
        : m_isFocus(model.isFocus)
    {
        QFont cardFont = DetailGroup::contentFont(compact);
        cardFont.setBold(model.isFocus);

        auto *info = new QWidget(this);
        // The tooltip and the spoken name sit on the info block, which assistive technologies
        // treat as a single static text element.
        info->setToolTip(OutsideText::helpText(model.tooltip()));
        Accessibility::setSingleElement(info, QAccessible::StaticText);
        info->setAccessibleName(OutsideText::shown(model.accessibilityLabel()));

        auto *names = new QVBoxLayout;
        names->setSpacing(nameSpacing);
        names->setContentsMargins(0, 0, 0, 0);
        names->addWidget(plainLabel(model.versionName, cardFont));
        auto *detail = new SecondaryLabel(model.versionDetail);
        detail->setFont(TextStyles::font(TextStyle::caption));
        names->addWidget(detail);

        auto *infoRow = new QHBoxLayout(info);
        infoRow->setSpacing(rowSpacing);
        infoRow->setContentsMargins(0, 0, 0, 0);
        infoRow->addLayout(names);
        infoRow->addStretch(1);
        infoRow->addWidget(new VerdictBadge(model.verdict(), model.cell.developer), 0, Qt::AlignVCenter);
        if (!compact) {
            m_word = plainLabel(verdictWord(model.verdict()), cardFont);
            infoRow->addWidget(m_word, 0, Qt::AlignVCenter);
        }
        m_counts = new SecondaryLabel(compactCountsLine(model.cell.community));
        m_counts->setFont(TextStyles::font(TextStyle::caption));
        infoRow->addWidget(m_counts, 0, Qt::AlignVCenter);

        // Present on every row, empty where the row has no reference, so that a reference on
        // one row does not move the badges of the others.
        m_referenceSlot = new QWidget(this);
        auto *slot = new QHBoxLayout(m_referenceSlot);
        slot->setContentsMargins(0, 0, 0, 0);
        if (QWidget *reference = referenceView(model, workspace)) {
            slot->addWidget(reference, 0, Qt::AlignLeft | Qt::AlignVCenter);
            // Capped at the widget's maximum width, so an elided text reference counts as at most
            // referenceTextWidth, 120.
            m_referenceWidth = std::min(reference->sizeHint().width(), reference->maximumWidth());
        }

        auto *row = new QHBoxLayout(this);
        row->setSpacing(rowSpacing);
        row->setContentsMargins(rowPadding, rowPadding, rowPadding, rowPadding);
        // Only the info block stretches; the reference slot keeps the fixed width that alignTo
        // gives it.
        row->addWidget(info, 1);
        row->addWidget(m_referenceSlot, 0, Qt::AlignVCenter);
    }

    TrailingWidths naturalWidths() const
    {
        // Called before alignTo sets any minimum widths; a compact row reports 0 for the word.
        return {m_word ? m_word->sizeHint().width() : 0, m_counts->sizeHint().width(), m_referenceWidth};
    }

    // When no row of the card has a reference, the width is 0 and the slot is hidden, so no empty
    // gap and spacing remain on the right.
    void alignTo(const TrailingWidths &widths)
    {
        if (m_word)
            m_word->setMinimumWidth(widths.word);
        m_counts->setMinimumWidth(widths.counts);
        m_referenceSlot->setFixedWidth(widths.reference);
        m_referenceSlot->setVisible(widths.reference > 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the focus row paints; the others keep the default background.
        if (!m_isFocus)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(Palette::accent(palette()), focusOpacity));
        painter.drawRoundedRect(QRectF(rect()), focusCornerRadius, focusCornerRadius);
    }

private:
    // "ref ↗" for a web address; any other address is shown as text and never opened.
    static QWidget *referenceView(const CompatibilityRowModel &model, Workspace &workspace)
    {
        const std::optional<DeveloperStatus> &developer = model.cell.developer;
        // No developer statement, or one without a reference, leaves the slot empty.
        if (!developer || !developer->reference)
            return nullptr;
        const QString &text = *developer->reference;
        // The URL is captured by value and the workspace by reference, so the Workspace must
        // outlive the button.
        if (const std::optional<QUrl> address = webAddress(text)) {
            auto *link = new LinkButton(CompatibilitySection::tr("ref \u2197"), std::nullopt,
                                        TextStyles::font(TextStyle::caption));
            link->setAccessibleName(
                CompatibilitySection::tr("Developer reference for %1").arg(model.versionName));
            link->setToolTip(OutsideText::helpText(address->toString()));
            QObject::connect(link, &QAbstractButton::clicked, link,
                             [&workspace, url = *address] { workspace.openURL(url); });
            return link;
        }
        // Text that is not a web address is shown only if it is non-empty and parses as a strict
        // URL; otherwise the row has no reference at all.
        if (text.isEmpty() || !QUrl(text, QUrl::StrictMode).isValid())
            return nullptr;
        auto *plain = new ElidedLabel(text);
        plain->setFont(TextStyles::font(TextStyle::caption));
        plain->setMaximumWidth(referenceTextWidth);
        plain->setAccessibleName(
            CompatibilitySection::tr("Developer reference for %1").arg(model.versionName));
        return plain;
    }

    bool m_isFocus;
    QLabel *m_word = nullptr;
    QLabel *m_counts = nullptr;
    QWidget *m_referenceSlot = nullptr;
    int m_referenceWidth = 0;
};

} // namespace

std::optional<CommunityResult> CompatibilityRowModel::verdict() const
{
    // No community data gives no verdict.
    return cell.community ? cell.community->result : std::nullopt;
}

QString CompatibilityRowModel::tooltip() const
{
    return verdictWord(verdict()) + u" \u2014 " + compactCountsLine(cell.community);
}

QString CompatibilityRowModel::accessibilityLabel() const
{
    QStringList parts{versionName + u", " + versionDetail + u": " + verdictWord(verdict()),
                      countsSentence(cell.community)};
    if (const std::optional<QString> developer = developerSentence(cell.developer))
        parts.append(*developer);
    if (isFocus)
        parts.append(QStringLiteral("current macOS"));
    return parts.join(u", ");
}

CompatibilitySection::CompatibilitySection(const AppRow &row, const QString &focusKey, bool compact,
                                           const DetailEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_environment(environment)
    , m_models(rowModels(row, focusKey))
    , m_expansion(new ExpansionState(true, this))
{
    m_card = new DetailGroup(
        tr("Compatibility"), compact, std::nullopt, m_expansion,
        [this](QVBoxLayout &content) { buildContent(content); }, this);
    holdCard(*this, m_card);
}

CompatibilitySection::~CompatibilitySection() = default;

void CompatibilitySection::setInputs(const AppRow &row, const QString &focusKey)
{
    QList<CompatibilityRowModel> models = rowModels(row, focusKey);
    // Models equal field by field, through the defaulted operator==, keep the existing widgets.
    if (models == m_models)
        return;
    m_models = std::move(models);
    // rebuildContent does nothing while the card is closed; the next opening builds from the
    // stored models.
    m_card->rebuildContent();
}

QList<CompatibilityRowModel> CompatibilitySection::rowModels(const AppRow &row, const QString &focusKey)
{
    QList<CompatibilityRowModel> models;
    // Without a catalog match there are no models, and the card shows its empty note.
    if (!row.match)
        return models;
    // Rows follow the order of allKeys; a key with no cell, or with a cell holding neither
    // community nor developer data, is skipped.
    const QStringList keys = MacOSVersionTable::allKeys();
    const VersionCells cells = versionCells(row.match->catalogApp, row.installed.version, keys);
    for (const QString &key : keys) {
        const auto cell = cells.constFind(key);
        if (cell == cells.cend() || (!cell->community && !cell->developer))
            continue;
        models.append(CompatibilityRowModel{key, MacOSVersionTable::displayName(key),
                                            MacOSVersionTable::familyVersionLabel(key), *cell,
                                            key == focusKey});
    }
    return models;
}

void CompatibilitySection::buildContent(QVBoxLayout &content)
{
    if (m_models.isEmpty()) {
        content.addWidget(cardNote(tr("No community reports yet.")));
        return;
    }
    Workspace &workspace = m_environment.desktop();
    QList<CompatibilityRowView *> rows;
    TrailingWidths widest;
    for (const CompatibilityRowModel &model : std::as_const(m_models)) {
        auto *row = new CompatibilityRowView(model, m_compact, workspace);
        rows.append(row);
        const TrailingWidths natural = row->naturalWidths();
        // For example, counts widths of 40, 55 and 48 give widest.counts 55, which the second pass
        // applies to all three rows.
        widest = {std::max(widest.word, natural.word), std::max(widest.counts, natural.counts),
                  std::max(widest.reference, natural.reference)};
        content.addWidget(row);
        // Dividers go only between rows: they are compared by key rather than by index, so no
        // divider follows the last row.
        if (model.key != m_models.constLast().key)
            content.addWidget(new Divider);
    }
    // A second pass is needed because the widest values are known only after every row has been
    // measured.
    for (CompatibilityRowView *row : std::as_const(rows))
        row->alignTo(widest);
}

} // namespace Quillmarten
