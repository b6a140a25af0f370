/*
 * Stores each window's position and size in the user defaults as one map per window kind. The same
 * class offers static geometry helpers for placing a restored window. frame() checks every stored
 * field and returns nothing if any field is bad, and setFrame writes only when the map changed.
 * screenFor, fitted and cascaded work only on the rectangles the caller passes in.
 */
#include "ViewModels/WindowFrames.h"

#include "Platform/UserDefaults.h"

#include <QVariantMap>

#include <algorithm>

namespace Quillmarten {

namespace {

// Farther than any screen reaches; a number beyond it is a mistake, and would overflow.
constexpr qint64 coordinateLimit = 1000000;
// The step between two windows that would open on the same place.
constexpr int cascadeStep = 24;

const QString xKey = QStringLiteral("x");
const QString yKey = QStringLiteral("y");
const QString widthKey = QStringLiteral("width");
const QString heightKey = QStringLiteral("height");
const QString maximizedKey = QStringLiteral("maximized");

// A value that isn't an integer, or lies beyond plus or minus 1000000, is rejected, so the cast to
// int cannot overflow.
std::optional<int> coordinate(const QVariantMap &map, const QString &key)
{
    const std::optional<qint64> number = UserDefaults::integerOf(map.value(key));
    if (!number || *number > coordinateLimit || *number < -coordinateLimit)
        return std::nullopt;
    return int(*number);
}

// For start 1900, length 400 and an area from 0 to 1920, the result is 1520. A start of -50 gives
// 0.
int clampedStart(int start, int length, int areaStart, int areaLength)
{
    // Too long to fit: it starts with the area.
    if (length >= areaLength)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

QString WindowFrames::settingsKey(WindowKind kind)
{
    switch (kind) {
    case WindowKind::main:
        return QStringLiteral("mainWindowFrame");
    case WindowKind::detail:
        return QStringLiteral("detailWindowFrame");
    case WindowKind::settings:
        break;
    }
    return QStringLiteral("settingsWindowFrame");
}

WindowFrames::WindowFrames(UserDefaults &defaults)
    : m_defaults(defaults)
{}

std::optional<WindowFrame> WindowFrames::frame(WindowKind kind) const
{
    // Without a stored map there is no frame, and the caller picks its own placement.
    const std::optional<QVariantMap> map = m_defaults.mapValue(settingsKey(kind));
    if (!map)
        return std::nullopt;
    const std::optional<int> x = coordinate(*map, xKey);
    const std::optional<int> y = coordinate(*map, yKey);
    const std::optional<int> width = coordinate(*map, widthKey);
    const std::optional<int> height = coordinate(*map, heightKey);
    // A zero or negative width or height makes the whole frame unusable.
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    WindowFrame frame{QRect(*x, *y, *width, *height)};
    // maximized may be absent, and then WindowFrame's default stands. If it is present but not a
    // bool, the whole frame is rejected.
    if (map->contains(maximizedKey)) {
        const QVariant maximized = map->value(maximizedKey);
        if (maximized.typeId() != QMetaType::Bool)
            return std::nullopt;
        frame.maximized = maximized.toBool();
    }
    return frame;
}

void WindowFrames::setFrame(WindowKind kind, const WindowFrame &frame)
{
    // All five keys are always written, maximized included, so the comparison below sees the
    // complete map.
    QVariantMap map{
        {xKey, frame.rect.x()},           {yKey, frame.rect.y()},          {widthKey, frame.rect.width()},
        {heightKey, frame.rect.height()}, {maximizedKey, frame.maximized},
    };
    // Written only when it changed: every write reaches the file and everyone who follows it.
    if (m_defaults.mapValue(settingsKey(kind)) == map)
        return;
    m_defaults.setValue(settingsKey(kind), map);
}

QRect WindowFrames::screenFor(const QRect &rect, const QList<QRect> &available, const QRect &primary)
{
    // The screen sharing the largest area with the rect wins, and a tie keeps the earlier screen.
    // A rect that touches no screen falls back to primary. The area is computed in qint64 so large
    // screens can't overflow int.
    QRect best = primary;
    qint64 bestArea = 0;
    for (const QRect &screen : available) {
        const QRect shared = screen.intersected(rect);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

QRect WindowFrames::fitted(const QRect &rect, const QRect &available, const QSize &minimum)
{
    // The size is first shrunk to fit the area and then grown to the minimum, so the minimum wins
    // when it is larger than the area.
    const QSize size = rect.size().boundedTo(available.size()).expandedTo(minimum);
    return QRect(clampedStart(rect.x(), size.width(), available.x(), available.width()),
                 clampedStart(rect.y(), size.height(), available.y(), available.height()), size.width(),
                 size.height());
}

QRect WindowFrames::cascaded(const QRect &rect, const QList<QRect> &taken, const QRect &available)
{
    const auto isTaken = [&](const QRect &candidate) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const QRect &other) { return other.topLeft() == candidate.topLeft(); });
    };
    QRect placed = rect;
    // Each step leaves at most one taken place behind.
    for (qsizetype step = 0; step <= taken.size() && isTaken(placed); ++step) {
        placed.translate(cascadeStep, cascadeStep);
        if (!available.contains(placed))
            placed.moveTopLeft(available.topLeft());
    }
    return placed;
}

} // namespace Quillmarten
