#include "dialogs/CompileProgressDlg.h"

#include <QCloseEvent>

namespace pelnor {

CCompileProgressDlg::CCompileProgressDlg(QWidget* mainWindow) : QDialog(mainWindow) {}
CCompileProgressDlg::~CCompileProgressDlg() = default;
void CCompileProgressDlg::ShowPosition(int nPos) {
    m_nPrevPos = nPos;
}
void CCompileProgressDlg::ShowLine(std::string_view) {}
QString CCompileProgressDlg::PercentText() const {
    return {};
}
QString CCompileProgressDlg::LineText() const {
    return {};
}
int CCompileProgressDlg::BarPosition() const {
    return m_nPrevPos;
}
void CCompileProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace pelnor
