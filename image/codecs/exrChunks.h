// Whether an OpenEXR file holds what its headers claim, asked before OpenEXR's file classes
// see it: they size their chunk offset tables and row buffers by the headers alone, so that a
// few kilobytes claiming a gigapixel would cost gigabytes and minutes before they failed, and
// they take a chunk that decodes to fewer bytes than its pixels need, leaving the rest of
// those pixels as their buffers held them.
#pragma once
#include <string>

namespace orx {

// How far checkExrChunks looks. `sizes` reads headers, tables and chunk leaders only; `decoded`
// also decodes every chunk, which costs about what OpenEXR's own reading of them does, so it
// is asked once before the pixels are read, not for every look at a header.
enum class ExrChunkCheck { sizes, decoded };

// Raises the refusal of refuseClaimBeyondFile (claimedSize.h), naming the part when the file has
// several, unless the OpenEXR file `fileName` holds the chunk offset tables of all its parts, and
// every chunk that reading the first part's full-resolution image takes is found in the file,
// apart from the others, with at least the bytes its compression can pack that chunk's pixels
// into. With `decoded`, and a claim within isClaimOpenable (claimedSize.h), which the readers
// check themselves, the same refusal is raised when one of those chunks does not decode to its
// full size; the chunks are decoded on the worker threads, and the first that fails stops
// them. Everything is read with OpenEXR's core library, which allocates nothing by a claimed
// size until the sizes have passed. A file whose headers that library cannot read is left to
// OpenEXR's reader, which names the fault; one that is no regular file is refused as
// regularFiles.h says.
void checkExrChunks(const std::string& fileName, ExrChunkCheck check = ExrChunkCheck::sizes);

}  // namespace orx
