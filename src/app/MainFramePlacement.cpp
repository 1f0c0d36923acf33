// Where the frame and its windows open: as they stood when the program last
// ended (the profile's section of window placements), or at defaults that
// fit the screen: the frame over three quarters of it, the sequence window
// filling the MDI area above the icons of the data windows, and the data
// windows, once restored, at a size to work with.
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

#include "app/MainFrame.h"
#include "doc/ChildFrame.h"

namespace pelnor {

namespace {

QRect AvailableScreenArea(const QPoint& at) {
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

void CMainFrame::PlaceFrame() {
    const std::optional<WindowPlacement> stored = ReadPlacement(m_profile, kFramePlacementKey);
    if (stored) {
        const QRect area = AvailableScreenArea(stored->normal.center());
        if (const std::optional<QRect> fitted = FitInto(stored->normal, area)) {
            setGeometry(*fitted);
            m_bStartMaximized = stored->state == ShowState::Maximized;
            return;
        }
    }
    const QRect area = AvailableScreenArea(QPoint());
    QRect place(QPoint(), QSize(area.width() * 3 / 4, area.height() * 3 / 4));
    place.moveCenter(area.center());
    setGeometry(place);
}

void CMainFrame::ShowPlaced() {
    if (m_bStartMaximized)
        showMaximized();
    else
        show();
}

// Before the window's first showing: its stored rectangle, or the default
// one, and (for a data window, which minimises itself) the stored state.
void CMainFrame::PlaceChild(CChildFrame* pFrame) {
    const QRect area = m_pMdiArea->viewport()->rect();
    const WindowKind kind = pFrame->Kind();
    std::optional<WindowPlacement> placement = kind == WindowKind::Seq && m_seqPlacement
                                                   ? m_seqPlacement
                                                   : ReadPlacement(m_profile, PlacementKey(kind));
    std::optional<QRect> fitted = placement ? FitInto(placement->normal, area) : std::nullopt;
    if (kind == WindowKind::Seq) {
        m_bSeqPlacedByDefault = !fitted;
        pFrame->setGeometry(fitted ? *fitted : area);
        return;
    }
    if (!fitted) {
        // Cascaded by kind, two thirds of the area wide and half of it high.
        const int nStep = 24 * (static_cast<int>(kind) - 1);
        fitted = QRect(nStep, nStep, std::max(area.width() * 2 / 3, 320),
                       std::max(area.height() / 2, 160));
    }
    pFrame->setGeometry(*fitted);
}

// Once the data windows stand as icons: a sequence window that had no
// stored place leaves their row free.
void CMainFrame::FitDefaultSequenceWindow() {
    CChildFrame* pSeq = m_windows.SeqFrame();
    if (!pSeq || !m_bSeqPlacedByDefault || pSeq->State() != ShowState::Normal) return;
    ArrangeIcons();
    pSeq->setGeometry(AreaAboveIcons());
}

void CMainFrame::SavePlacements() {
    const bool bNormal = !isMaximized() && !isMinimized();
    WritePlacement(m_profile, kFramePlacementKey,
                   {bNormal ? geometry() : normalGeometry(),
                    isMaximized() ? ShowState::Maximized : ShowState::Normal});
    for (WindowKind kind : {WindowKind::Seq, WindowKind::Send, WindowKind::Recv, WindowKind::Log}) {
        const CChildFrame* pFrame = m_windows.Frame(kind);
        if (pFrame && pFrame->NormalGeometry().isValid())
            WritePlacement(m_profile, PlacementKey(kind),
                           {pFrame->NormalGeometry(), pFrame->State()});
    }
    SaveTimelinePlacement();
}

}  // namespace pelnor
