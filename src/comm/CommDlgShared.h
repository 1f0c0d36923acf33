// What posted notifications of the port object hold instead of the object
// itself: it tells them whether the object still exists.
#pragma once

namespace pelnor {

class CCommDlg;

struct CommDlgShared {
    CCommDlg* pOwner = nullptr;  // null once the object is deleted; UI thread only
};

}  // namespace pelnor
