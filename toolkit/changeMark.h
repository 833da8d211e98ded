// The change mark: the widget flag USERFLAG1, set by the wrapped value setters whenever a
// value really changes and cleared only by its readers (the tone-mapping undo history).
// The toolkit keeps widget flags protected, so these work on any widget, wrapped or not.
#pragma once

class Fl_Widget;

namespace orx {

bool hasChangeMark(const Fl_Widget* widget);
void setChangeMark(Fl_Widget* widget);
void clearChangeMark(Fl_Widget* widget);

}  // namespace orx
