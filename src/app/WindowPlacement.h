// Where the main frame and the four windows stood when the program last
// ended, kept in the profile section "ウィンドウ配置": one key per window
// ("メイン", "シーケンス", "送信データ", "受信データ", "ログデータ", and
// "タイムライン" for the timeline window), each
// "left,top,width,height,state" with the normal (not minimised, not
// maximised) rectangle and the state 0 normal, 1 minimised, 2 maximised.
#pragma once

#include <QRect>
#include <optional>

#include "exec/ExecHost.h"

namespace pelnor {

class CProfile;

struct WindowPlacement {
    QRect normal;  // frame: screen coordinates; child: MDI area
    ShowState state = ShowState::Normal;
};

constexpr const char* kPlacementSection = "ウィンドウ配置";
constexpr const char* kFramePlacementKey = "メイン";
constexpr const char* kTimelinePlacementKey = "タイムライン";  // screen coordinates
const char* PlacementKey(WindowKind kind);

// The placement stored under the key; none when absent or not of that form.
std::optional<WindowPlacement> ReadPlacement(const CProfile& profile, const char* key);
bool WritePlacement(CProfile& profile, const char* key, const WindowPlacement& placement);

// The stored rectangle when it is usable within area (large enough and
// mostly inside), moved and shrunk into it; else none.
std::optional<QRect> FitInto(const QRect& stored, const QRect& area);

}  // namespace pelnor
