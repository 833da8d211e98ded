// Text offered by another program on the display: a connection of its own that holds the
// primary selection or the clipboard, or drags text over a window and drops it, as an
// editor or a file manager beside the program does. It answers the requests of the
// toolkit's paste and drop from the toolkit's event loop (its connection is watched there),
// so the tests need no thread; the text crosses the X server as any pasted text does.
#pragma once
#include <string>

class Fl_Window;

namespace orxtest {

class TextSource {
public:
  TextSource();  // on the toolkit's display, which it opens when it is not yet open
  ~TextSource();
  TextSource(const TextSource&) = delete;
  TextSource& operator=(const TextSource&) = delete;

  // Holds `text` as the clipboard (what Ctrl+V pastes) or as the primary selection (what a
  // middle click pastes); the toolkit has taken note of the new owner when this returns.
  void offer(const std::string& text, bool clipboard);
  // Drags `text` over the point (x, y) of `window`, in its coordinates, and drops it there
  // as text/plain in UTF-8. True once the window reported the drop done, false when it
  // refused the text or did not answer within the tests' patience.
  bool drop(Fl_Window* window, int x, int y, const std::string& text);

  int requests = 0;  // the conversions of the text asked for so far

private:
  static void serve(int fd, void* source);
  void answerRequests();
  void send(unsigned long window, const char* message, long l1, long l2, long l3, long l4);

  struct Connection;
  Connection* x_;
  std::string text_;
  bool accepted_ = false, finished_ = false;  // the drop target's answers
};

}  // namespace orxtest
