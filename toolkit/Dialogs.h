// The message boxes every part of the program asks through: alerts, questions and a
// line of input. Tests install their own Dialogs to script the answers and read the
// texts; the default one shows the toolkit's modal boxes.
// GUI thread only (the toolkit lock held); texts arrive translated and formatted.
#pragma once
#include <string>
#include <vector>

namespace orx {

// What a question's button means; each question offers the ones it needs.
enum class Answer { cancel, confirm, save, discard, overwrite, skip };

// One button of a question: its meaning and its translated label.
struct Choice {
  Answer answer;
  const char* label;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void alert(const std::string& text) = 0;
  // Asks `question` with a button for each of one to three `choices`, the first being the
  // one Escape and the close box take; returns the pressed button's answer.
  virtual Answer choice(const std::string& question, const std::vector<Choice>& choices) = 0;
  // Returns false when cancelled; otherwise `text` (which holds the proposal) is the answer.
  virtual bool input(const std::string& label, std::string& text) = 0;
};

// Installs `dialogs` (owned by the caller) for every later call; null restores the
// toolkit's boxes.
void setDialogs(Dialogs* dialogs);
Dialogs& dialogs();

// The window title of every later toolkit box (copied): the program's own name, as its
// main window shows it; the toolkit leaves the boxes untitled otherwise.
void setDialogTitle(const std::string& title);

inline void alert(const std::string& text) { dialogs().alert(text); }
inline Answer choice(const std::string& question, const std::vector<Choice>& choices) {
  return dialogs().choice(question, choices);
}
inline bool input(const std::string& label, std::string& text) {
  return dialogs().input(label, text);
}

}  // namespace orx
