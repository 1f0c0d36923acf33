#include "doc/WindowRegistry.h"

#include <initializer_list>

namespace pelnor {

int g_nNextKind = 0;
CChildFrame* g_pSeqFrame = nullptr;
CChildFrame* g_pSendFrame = nullptr;
CChildFrame* g_pRecvFrame = nullptr;
CChildFrame* g_pLogFrame = nullptr;
CNewView* g_pSeqView = nullptr;
CNewView* g_pSendView = nullptr;
CNewView* g_pRecvView = nullptr;
CNewView* g_pLogView = nullptr;
CNewView* g_pFocusView = nullptr;
CChildFrame* g_pActiveChild = nullptr;
long g_nCaretLine = 1;
long g_nLineCount = 1;
long g_nColumn = 1;
long g_nTextBytes = 0;

CChildFrame* RegisteredFrame(WindowKind kind) {
    switch (kind) {
        case WindowKind::Seq:
            return g_pSeqFrame;
        case WindowKind::Send:
            return g_pSendFrame;
        case WindowKind::Recv:
            return g_pRecvFrame;
        case WindowKind::Log:
            return g_pLogFrame;
    }
    return nullptr;
}

CNewView* RegisteredView(WindowKind kind) {
    switch (kind) {
        case WindowKind::Seq:
            return g_pSeqView;
        case WindowKind::Send:
            return g_pSendView;
        case WindowKind::Recv:
            return g_pRecvView;
        case WindowKind::Log:
            return g_pLogView;
    }
    return nullptr;
}

void UnregisterFrame(CChildFrame* pFrame) {
    for (CChildFrame** pp :
         {&g_pSeqFrame, &g_pSendFrame, &g_pRecvFrame, &g_pLogFrame, &g_pActiveChild})
        if (*pp == pFrame) *pp = nullptr;
}

void UnregisterView(CNewView* pView) {
    for (CNewView** pp : {&g_pSeqView, &g_pSendView, &g_pRecvView, &g_pLogView, &g_pFocusView})
        if (*pp == pView) *pp = nullptr;
}

void ResetWindowRegistry() {
    g_nNextKind = 0;
    g_pSeqFrame = g_pSendFrame = g_pRecvFrame = g_pLogFrame = g_pActiveChild = nullptr;
    g_pSeqView = g_pSendView = g_pRecvView = g_pLogView = g_pFocusView = nullptr;
    g_nCaretLine = g_nLineCount = g_nColumn = 1;
    g_nTextBytes = 0;
}

}  // namespace pelnor
