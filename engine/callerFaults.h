// vigra's preconditions turned, at the engine's entry points (renderImage, the render
// session's passes), into the failures the rest of the program shows: a message, or a
// std::runtime_error, naming the entry point, the function whose precondition failed and
// what its caller got wrong, without vigra's banner and source position.
#pragma once
#include <string>

#include <vigra/error.hxx>

namespace orx {

// The precondition's own sentence ("reducePyramid(): a coarser level holds no pixels; ..."),
// without vigra's "Precondition violation!" line and its file and line.
std::string preconditionSentence(const vigra::PreconditionViolation& violation);

// "<entry> failed: <the precondition's sentence>".
std::string callerFault(const char* entry, const vigra::PreconditionViolation& violation);

}  // namespace orx
