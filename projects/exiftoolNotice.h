// The user's one notice of a run whose exiftool could not be started: without it the images'
// Exif data and the metadata copy of saves are lost without a word. The roads that open
// images for the user give it once they are done. GUI thread only.
#pragma once

namespace orx {

// Tells the user (toolkit/Dialogs.h), once after a start of the program's spare exiftool
// that failed (takeSpareExiftoolStartFailure), why exiftool could not be started and what is
// missing without it; nothing at every other call.
void tellMissingExiftool();

}  // namespace orx
