// Whether an OpenEXR file holds what its headers claim, asked before OpenEXR's file classes
// see it: they size their chunk offset tables and row buffers by the headers alone, so that a
// few kilobytes claiming a gigapixel would cost gigabytes and minutes before they failed.
#pragma once
#include <string>

namespace orx {

// Raises the refusal of refuseClaimBeyondFile (claimedSize.h) unless the OpenEXR file
// `fileName` holds the chunk offset tables of all its parts, and every chunk that reading the
// first part's full-resolution image takes is found in the file, apart from the others, with at
// least the bytes its compression can pack that chunk's pixels into. Headers, tables and chunk
// leaders are read with OpenEXR's core library, which allocates nothing by a claimed size. A
// file whose headers that library cannot read is left to OpenEXR's reader, which names the
// fault; one that is no regular file is refused as regularFiles.h says.
void checkExrChunks(const std::string& fileName);

}  // namespace orx
