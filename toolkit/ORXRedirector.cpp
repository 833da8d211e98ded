#include "toolkit/ORXRedirector.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

struct ORXRedirector::Mailbox {
  std::mutex lock;
  std::string text;   // under `lock`: output not yet in the buffer
  bool ended = false;   // under `lock`: the run has ended after `text`
  bool posted = false;  // under `lock`: a delivery is queued with the toolkit
  Fl_Text_Buffer* buffer = nullptr;  // GUI thread only
  bool* done = nullptr;              // GUI thread only
};

ORXRedirector::ORXRedirector() : mailbox_(std::make_shared<Mailbox>()) {}

ORXRedirector::~ORXRedirector() {
  Close();
  mailbox_->buffer = nullptr;
  mailbox_->done = nullptr;
}

void ORXRedirector::attach(Fl_Text_Buffer* output, bool* done) {
  mailbox_->buffer = output;
  mailbox_->done = done;
}

void ORXRedirector::OnStdOut(const char* text, std::size_t length) { post(text, length, false); }

// Failures inside Open arrive on the GUI thread and show at once, before Open returns.
void ORXRedirector::OnStdErr(const char* text) {
  if (onReaderThread())
    post(text, std::strlen(text), false);
  else if (mailbox_->buffer)
    mailbox_->buffer->append(text);
}

void ORXRedirector::OnEnd(int) { post("", 0, true); }

void ORXRedirector::post(const char* text, std::size_t length, bool ended) {
  {
    std::lock_guard<std::mutex> guard(mailbox_->lock);
    mailbox_->text.append(text, length);
    mailbox_->ended = mailbox_->ended || ended;
    if (mailbox_->posted) return;
    mailbox_->posted = true;
  }
  auto* token = new std::shared_ptr<Mailbox>(mailbox_);
  if (Fl::awake(&ORXRedirector::deliver, token) == 0) return;
  // The toolkit's queue is full: the next post tries again.
  delete token;
  std::lock_guard<std::mutex> guard(mailbox_->lock);
  mailbox_->posted = false;
}

void ORXRedirector::deliver(void* token) {
  using Token = std::shared_ptr<Mailbox>;
  const std::unique_ptr<Token> owned(static_cast<Token*>(token));
  Mailbox& mailbox = **owned;
  std::string text;
  bool ended = false;
  {
    std::lock_guard<std::mutex> guard(mailbox.lock);
    text.swap(mailbox.text);
    std::swap(ended, mailbox.ended);
    mailbox.posted = false;
  }
  // The buffer takes C strings: a NUL byte of the child's would hide all text after it.
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  if (mailbox.buffer && !text.empty()) mailbox.buffer->append(text.c_str());
  if (ended && mailbox.done) *mailbox.done = true;
}
