#include "doc/HelpWindow.h"

namespace pelnor {

void ShowHelpTopic(int) {}
void ShowHelpContents() {}
bool HelpTopicExists(int) {
    return false;
}
QString HelpTopicUrl(int nContext) {
    return QStringLiteral("qrc:/help/%1.html").arg(nContext);
}
QString HelpContentsUrl() {
    return QStringLiteral("qrc:/help/index.html");
}
int CurrentHelpContext() {
    return -2;
}

}  // namespace pelnor
