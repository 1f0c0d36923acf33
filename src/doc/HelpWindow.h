// The help window: a browser over the topics shipped with the program, one
// page per context number and a contents page.
#pragma once

#include <QString>

namespace pelnor {

void ShowHelpTopic(int nContext);
void ShowHelpContents();

// Whether a topic page exists for the context number.
bool HelpTopicExists(int nContext);
// The resource path of a topic ("qrc:/help/<n>.html") or of the contents.
QString HelpTopicUrl(int nContext);
QString HelpContentsUrl();
// The context the help window shows now: -1 the contents, -2 no window yet.
int CurrentHelpContext();

}  // namespace pelnor
