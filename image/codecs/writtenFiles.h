// Some of vigra's writers close their files without looking whether the last buffered bytes
// reached the disk, so a full disk would leave a truncated file that was reported as saved.
// After such a writer closes, the file is looked at again to see that it is whole.
#pragma once
#include <string>

namespace orx {

// Whether `fileName`, just written as `fileType` (vigra's names "PNG", "PNM", "BMP" and "HDR"
// are looked at), holds a whole file of that type: PNG up to its end chunk, PNM and
// uncompressed BMP with all the pixel bytes their headers promise, run-length BMP up to its
// end marker, RGBE with every scan line. Other types are taken as whole; their writers report
// a failed final write themselves.
bool isWrittenFileComplete(const std::string& fileName, const std::string& fileType);

// vigra's BMP writer puts a file size four or more bytes short into the file header, which
// readers report: the header of a written BMP file gets the file's real size. False when the
// file cannot be read or written.
bool correctBmpFileSize(const std::string& fileName);

// A write beyond the process's file-size limit raises SIGXFSZ, which would end the program
// with the user's work: the signal is ignored, so that the write fails with EFBIG and its
// writer reports it. The program calls it at start-up, and every save again.
void ignoreFileSizeSignal();

}  // namespace orx
