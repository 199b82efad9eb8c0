#pragma once

// Qt's messages while the application starts are held back: where Qt cannot
// open its platform (a display named but not there, its plugin missing) it
// would print several lines and abort; the program says one line and exits 1
// instead. Once started, the held messages go out as Qt would have printed them.
namespace bytally {

// Holds Qt's messages from here on; where Qt gives up starting, prints the
// program's one line and ends the program with exit status 1.
void HoldStartupMessages();
// Qt has started: the held messages go out and later ones go straight to Qt.
void ReleaseStartupMessages();

}  // namespace bytally
