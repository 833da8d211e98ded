#include "toolkit/toolkitTextFields.h"

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>

#include "toolkit/Wrapped.h"
#include "toolkit/textFieldKeys.h"
#include "toolkit/textFieldPaste.h"

namespace orx {

namespace {

Fl_Event_Dispatch passOn = nullptr;  // the dispatch in place before

// `widget` as an editable one-line field of the toolkit's that the program did not wrap;
// null for anything else.
Fl_Input_* toolkitField(Fl_Widget* widget) {
  auto* field = dynamic_cast<Fl_Input_*>(widget);
  if (!field || dynamic_cast<WidgetMembers*>(widget) || field->readonly() ||
      field->input_type() == FL_MULTILINE_INPUT)
    return nullptr;
  return field;
}

// A paste goes to the field with the focus: a key pastes into it, a middle click and a drop
// give it the focus first.
void mendFocusedField() {
  if (Fl_Input_* field = toolkitField(Fl::focus())) makeOneLine(*field);
}

void mendBeforeDrawing(void*) { mendFocusedField(); }

int dispatch(int event, Fl_Window* window) {
  // A paste that arrived with the same batch of events is mended before the next one: an
  // Enter right after it takes the line.
  mendFocusedField();
  if (event == FL_KEYBOARD && !Fl::grab())
    if (Fl_Input_* field = toolkitField(Fl::focus()); field && textFieldRefusesKey(field))
      return Fl::handle(FL_SHORTCUT, window);
  return passOn ? passOn(event, window) : Fl::handle_(event, window);
}

}  // namespace

void guardToolkitTextFields() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  passOn = Fl::event_dispatch();
  Fl::event_dispatch(dispatch);
  Fl::add_check(mendBeforeDrawing);
}

}  // namespace orx
