#pragma once

#include "Models/CommunityResult.h"
#include "Models/DeveloperStatus.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/VerdictBadgePainting.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace Quillmarten {

// The round badge of one release in the compatibility card: the verdict's glyph on its colour,
// blue with "?" when there is no verdict, and on its top trailing corner the developer's seal,
// green when the developer supports the release and red for any other statement. Decorative:
// the row it stands in says the same in words.
class VerdictBadge : public QWidget
{
    Q_OBJECT

public:
    VerdictBadge(std::optional<CommunityResult> verdict, const std::optional<DeveloperStatus> &developer,
                 QWidget *parent = nullptr);

    QColor colour() const;
    QString glyph() const;
    // The seal's symbol and colour; none without a developer statement.
    std::optional<Symbol> seal() const { return m_seal ? std::optional(m_seal->symbol) : std::nullopt; }

    QSize sizeHint() const override;
    // Where the badge and the seal's disc are drawn, in the widget's coordinates.
    QRectF badgeRect() const;
    std::optional<QRectF> sealDiscRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<CommunityResult> m_verdict;
    std::optional<VerdictSeal> m_seal;
};

} // namespace Quillmarten
