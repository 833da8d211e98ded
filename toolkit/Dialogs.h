// The message boxes every part of the program asks through: alerts, questions and a
// line of input. Tests install their own Dialogs to script the answers and read the
// texts; the default one shows the toolkit's modal boxes.
// GUI thread only (the toolkit lock held); texts arrive translated and formatted.
#pragma once
#include <string>

namespace orx {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void alert(const std::string& text) = 0;
  // Returns the index of the pressed button: 0 for `button0`, 1, 2; a button whose text
  // is null is not shown. Closing the box with its close box or Escape answers 0.
  virtual int choice(const std::string& question, const char* button0, const char* button1,
                     const char* button2) = 0;
  // Returns false when cancelled; otherwise `text` (which holds the proposal) is the answer.
  virtual bool input(const std::string& label, std::string& text) = 0;
};

// Installs `dialogs` (owned by the caller) for every later call; null restores the
// toolkit's boxes.
void setDialogs(Dialogs* dialogs);
Dialogs& dialogs();

inline void alert(const std::string& text) { dialogs().alert(text); }
inline int choice(const std::string& question, const char* button0, const char* button1,
                  const char* button2) {
  return dialogs().choice(question, button0, button1, button2);
}
inline bool input(const std::string& label, std::string& text) {
  return dialogs().input(label, text);
}

}  // namespace orx
