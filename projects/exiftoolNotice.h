// The user's one notice of a run whose exiftool could not be started: without it the images'
// Exif data (their exposures and capture times) and the metadata copy of saves are lost
// without a word. The roads that take images in for the user, the editor's and the project
// manager's, give it once they are done; the batches never do, since no dialog may hold them
// up. GUI thread only.
#pragma once

namespace orx {

// Tells the user (toolkit/Dialogs.h), once after a start of the program's spare exiftool
// that failed (takeSpareExiftoolStartFailure), why exiftool could not be started and what is
// missing without it; nothing at every other call.
void tellMissingExiftool();

}  // namespace orx
