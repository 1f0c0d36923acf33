/*
 * Turns window placements into profile text and back, and fits a stored rectangle to the space
 * there is now. ReadPlacement checks form and sign but not whether the window would be visible;
 * that is FitInto's part, so a rectangle read here should pass through it before use. kStates
 * gives the state numbers for both directions, so its order is part of the stored format.
 */
#include "app/WindowPlacement.h"

#include <QString>
#include <QStringList>

#include "profile/Profile.h"

namespace pelnor {

namespace {
constexpr int kMinWidth = 160;  // smaller than this is no usable window
constexpr int kMinHeight = 90;
// The stored state numbers, in their order 0, 1, 2.
constexpr ShowState kStates[] = {ShowState::Normal, ShowState::Minimized, ShowState::Maximized};

int StoredState(ShowState state) {
    for (int i = 0; i < 3; ++i)
        if (kStates[i] == state) return i;
    return 0;
}

}  // namespace

const char* PlacementKey(WindowKind kind) {
    switch (kind) {
        case WindowKind::Send:
            return "送信データ";
        case WindowKind::Recv:
            return "受信データ";
        case WindowKind::Log:
            return "ログデータ";
        default:
            return "シーケンス";
    }
}

std::optional<WindowPlacement> ReadPlacement(const CProfile& profile, const char* key) {
    const QStringList parts =
        QString::fromStdString(profile.GetString(kPlacementSection, key, "")).split(',');
    // An absent key reads as "", which splits into one part and ends here.
    if (parts.size() != 5) return std::nullopt;
    int values[5];
    for (int i = 0; i < 5; ++i) {
        bool bOk = false;
        values[i] = parts[i].trimmed().toInt(&bOk);
        if (!bOk) return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0 || values[4] < 0 || values[4] > 2) return std::nullopt;
    WindowPlacement placement;
    placement.normal = QRect(values[0], values[1], values[2], values[3]);
    placement.state = kStates[values[4]];
    return placement;
}

bool WritePlacement(CProfile& profile, const char* key, const WindowPlacement& placement) {
    const QRect& r = placement.normal;
    const QString value = QStringLiteral("%1,%2,%3,%4,%5")
                              .arg(r.left())
                              .arg(r.top())
                              .arg(r.width())
                              .arg(r.height())
                              .arg(StoredState(placement.state));
    return profile.WriteString(kPlacementSection, key, value.toStdString());
}

std::optional<QRect> FitInto(const QRect& stored, const QRect& area) {
    if (!area.isValid() || stored.width() < kMinWidth || stored.height() < kMinHeight)
        return std::nullopt;
    // A window mostly off the area (a screen that is gone) starts afresh.
    const QRect inside = stored & area;
    // At least half must be inside: of 800x600 stored, 400x600 inside passes (480000 against
    // 480000) and 399x600 does not (478800). The long long factors keep the products from
    // overflowing int.
    if (2LL * inside.width() * inside.height() < 1LL * stored.width() * stored.height())
        return std::nullopt;
    // Shrink before moving: once the size fits, pulling in the right or bottom edge cannot push
    // the left or top edge out.
    QRect fitted(stored.topLeft(), stored.size().boundedTo(area.size()));
    if (fitted.right() > area.right()) fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom()) fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left()) fitted.moveLeft(area.left());
    if (fitted.top() < area.top()) fitted.moveTop(area.top());
    return fitted;
}

}  // namespace pelnor
