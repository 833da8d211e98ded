// A large text offered by another program (the child `selectionOwner`), which sends it in
// pieces as common owners do: held as the clipboard or the primary selection, or dragged
// over a window and dropped. The text is `unit` repeated up to `bytes`.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class Fl_Window;

namespace orxtest {

// `unit` repeated up to `bytes`, the text the other program offers.
std::string repeatedText(const std::string& unit, std::size_t bytes);

class LargeTextSource {
public:
  // Holds `selection` ("CLIPBOARD", what Ctrl+V pastes, or "PRIMARY", what a middle click
  // pastes), announcing `estimate` bytes as the size of the whole (0: no estimate); the
  // toolkit has taken note of the new owner when this returns.
  LargeTextSource(const char* selection, const std::string& unit, std::size_t bytes,
                  long estimate = 0);
  // Drags the text over the point (x, y) of `window`, in its coordinates, and drops it there
  // as text/plain in UTF-8 once the window accepts it.
  LargeTextSource(Fl_Window* window, int x, int y, const std::string& unit, std::size_t bytes,
                  long estimate = 0);
  ~LargeTextSource();  // ends the child when it still runs
  LargeTextSource(const LargeTextSource&) = delete;
  LargeTextSource& operator=(const LargeTextSource&) = delete;

  // Dispatches events until the child ended: 0 once its text went whole to the program, or
  // its drop was finished; 1 when the drag was refused; -1 when it did not end within the
  // tests' patience.
  int wait();

private:
  void start(const char* selection, const std::string& unit, std::size_t bytes, long estimate,
             std::vector<std::string> drop);
  pid_t child_ = -1;
  int status_ = -1;
};

}  // namespace orxtest
