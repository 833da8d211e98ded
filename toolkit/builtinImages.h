// The built-in pictures of buttons and boxes: 8-bit RGB or RGBA pixels, drawn once on
// first use and kept for the whole run.
#pragma once

namespace orx {

enum class BuiltinImageKind {
  ProjectSettings, OneProject, ManyProjects, Batch, DeleteProjects,
  Alignment, HdriCreation, HdriCreationInactive, ToneMapping, ToneMappingInactive,
  Profile, Open, Save, SaveInactive, About, WhiteBalance, WhiteBalanceInactive,
  StateLoad, StateSave, SliderLeft, SliderRight, ProgramIcon,
  SlowWave, FastWave  // the ends of a frequency axis: low and high frequencies
};

struct BuiltinImage {
  int width, height, depth;     // depth 3 (RGB) or 4 (RGBA)
  const unsigned char* pixels;  // width * height * depth bytes, rows top to bottom
};

// Thread-safe; the pixels live until the process ends.
const BuiltinImage& builtinImage(BuiltinImageKind kind);

}  // namespace orx
