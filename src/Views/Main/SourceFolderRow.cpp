/*
 * Shows one source folder as a row made of a folder symbol, the folder's path shortened with "~"
 * and elided in the middle, and a remove button. Clicking the remove button emits removeRequested
 * with the folder's URL as it was given. The tooltips carry the full local path. The two symbols
 * are drawn from the palette at construction and drawn again whenever the palette changes.
 */
#include "Views/Main/SourceFolderRow.h"

#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Detail/ElidedLabel.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace Quillmarten {

namespace {

constexpr int spacing = 6;
constexpr int symbolSide = 16;

} // namespace

SourceFolderRow::SourceFolderRow(const QUrl &folder, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_symbol(new QLabel(this))
    , m_path(new ElidedLabel(QString(), this))
    , m_remove(new QToolButton(this))
{
    const QString fullPath = folder.toLocalFile();
    m_path->setElideMode(Qt::ElideMiddle);
    m_path->setFullText(abbreviatedPath(fullPath));
    // A title, not a value to copy: it takes no focus or selection.
    m_path->setTextInteractionFlags(Qt::NoTextInteraction);
    m_path->setFocusPolicy(Qt::NoFocus);
    m_path->setToolTip(OutsideText::helpText(fullPath));
    m_symbol->setToolTip(OutsideText::helpText(fullPath));
    m_symbol->setFixedSize(symbolSide, symbolSide);

    m_remove->setAutoRaise(true);
    m_remove->setIconSize(QSize(symbolSide, symbolSide));
    m_remove->setToolTip(tr("Remove this folder"));
    m_remove->setAccessibleName(tr("Remove %1").arg(OutsideText::shown(QFileInfo(fullPath).fileName())));
    connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_folder); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_path, 1, Qt::AlignVCenter);
    layout->addWidget(m_remove, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    showSymbols();
}

// An empty home or "/" is left alone, since then every path would match. Example: with home
// "/home/user", "/home/user/Music" becomes "~/Music", while "/home/username" is kept because the
// character after the prefix is not '/'. The equality test runs first, which guarantees the
// character at home.size() exists.
QString SourceFolderRow::abbreviatedPath(const QString &path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == u"/")
        return path;
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home) && path.at(home.size()) == u'/')
        return u'~' + path.mid(home.size());
    return path;
}

void SourceFolderRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showSymbols();
}

// Uses the accent colour for the folder and the secondary text colour for the remove icon. Both
// colours are read from the current palette.
void SourceFolderRow::showSymbols()
{
    const qreal ratio = devicePixelRatioF();
    m_symbol->setPixmap(Symbols::pixmap(Symbol::folder, symbolSide, Palette::accent(palette()), ratio));
    m_remove->setIcon(Symbols::icon(Symbol::xmarkCircleFill, Palette::secondaryText(palette())));
}

} // namespace Quillmarten
