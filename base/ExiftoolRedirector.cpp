#include "base/ExiftoolRedirector.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/temporaryFiles.h"

namespace orx {

namespace {

// The status line the command echoes after its work, and the lines that end its two parts.
const std::string statusMark = "{orx-status ";
const std::string warmUpEnd = "{ready1}\n", commandEnd = "{ready2}\n";

// One argument as a line of exiftool's argument input, or false when no line can carry it.
// exiftool strips a plain line's leading spaces and its end, skips it when empty or starting
// with "#", and tidies the spaces around "=" in an option; a line after "#[CSTR]" keeps
// such an argument, its backslash, newline and return escaped, but there exiftool puts a
// backslash before every "$" and "@".
bool argumentLine(const std::string& argument, std::string& lines) {
  const bool plain = !argument.empty() && argument.front() != '#' &&
                     argument.front() != ' ' && argument.front() != '\t' &&
                     argument.find_first_of("\n\r") == std::string::npos &&
                     (argument.front() != '-' || argument.find_first_of(" \t") == std::string::npos);
  if (plain) {
    lines += argument + "\n";
    return true;
  }
  if (argument.find_first_of("$@") != std::string::npos) return false;
  lines += "#[CSTR]";
  for (char c : argument) {
    if (c == '\\') lines += "\\\\";
    else if (c == '\n') lines += "\\n";
    else if (c == '\r') lines += "\\r";
    else lines += c;
  }
  lines += "\n";
  return true;
}

bool commandLines(const std::vector<std::string>& arguments, std::string& lines) {
  for (const std::string& a : arguments)
    if (!argumentLine(a, lines)) return false;
  return true;
}

// Where `mark` begins a line of `text`, or npos. exiftool prints a value's line breaks as
// dots, so a tag's value may end in a mark's characters but no line of its answer begins
// with them.
std::size_t findMark(const std::string& text, const std::string& mark) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
    if (at == 0 || text[at - 1] == '\n') return at;
  return std::string::npos;
}

}  // namespace

ExiftoolRedirector::~ExiftoolRedirector() { Close(); }

void ExiftoolRedirector::OnStdOut(const char* text, std::size_t length) {
  output_.append(text, length);
}

void ExiftoolRedirector::OnErrorOutput(const char*, std::size_t) {}

// Callers learn of a missing exiftool from the result and carry on without its output.
void ExiftoolRedirector::OnStdErr(const char*) {}

std::string exiftoolStartFailure(int error) {
  return formatMessage(_("exiftool could not be started: %s."),
                       std::system_category().message(error));
}

namespace {

// One exiftool with `arguments`, to its end; true for status 0.
bool runToEnd(const std::vector<std::string>& arguments, std::string& output,
              CRedirector::ErrorOutput errors, std::string* startFailure) {
  std::vector<std::string> command{"exiftool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ExiftoolRedirector redirector(output);
  if (!redirector.Open(command, errors)) {
    if (startFailure) *startFailure = exiftoolStartFailure(errno);
    return false;
  }
  return redirector.Wait() == 0;
}

}  // namespace

bool runExiftool(const std::vector<std::string>& arguments, std::string& output,
                 std::string* startFailure) {
  return runToEnd(arguments, output, CRedirector::ErrorOutput::withOutput, startFailure);
}

bool runExiftoolForData(const std::vector<std::string>& arguments, std::string& printed) {
  return runToEnd(arguments, printed, CRedirector::ErrorOutput::apart, nullptr);
}

ExiftoolAhead::ExiftoolAhead(const std::vector<std::string>& warmUp) {
  spare_ = takeSpareExiftool();
  std::vector<std::string> warmUpCommand = warmUp;
  warmUpCommand.push_back("-execute");
  if (spare_ && spare_->send(warmUpCommand)) return;
  returnSpareExiftool(std::move(spare_));
  std::string lines;
  started_ = commandLines(warmUp, lines) &&
             redirector_.Open({"exiftool", "-stay_open", "True", "-@", "-"}) &&
             redirector_.WriteInput(lines + "-execute1\n");
}

ExiftoolAhead::~ExiftoolAhead() {
  finish();
  // The warm-up's target folder may go once exiftool has left it.
  if (spare_) spare_->run({});
  returnSpareExiftool(std::move(spare_));
}

void ExiftoolAhead::finish() {
  if (!started_) return;
  started_ = false;
  redirector_.WriteInput("-stay_open\nFalse\n");
  redirector_.CloseInput();
  redirector_.Wait();
}

bool ExiftoolAhead::run(const std::vector<std::string>& arguments, std::string& output,
                        std::string* startFailure) {
  std::vector<std::string> command = arguments;
  command.insert(command.end(), {"-echo3", statusMark + "${status}}"});
  if (spare_) {
    command.push_back("-execute");
    std::string printed, messages;
    const bool done = spare_->run(command, &printed, &messages);
    returnSpareExiftool(std::move(spare_));
    const std::size_t mark = printed.rfind(statusMark);
    if (!done || mark == std::string::npos) return runExiftool(arguments, output, startFailure);
    output += messages;
    output.append(printed, 0, mark);
    return std::atoi(printed.c_str() + mark + statusMark.size()) == 0;
  }
  std::string lines;
  if (!started_ || !commandLines(command, lines)) {
    finish();
    return runExiftool(arguments, output, startFailure);
  }
  const bool sent = redirector_.WriteInput(lines + "-execute2\n");
  finish();
  const std::size_t from = collected_.find(warmUpEnd);
  const std::size_t to = collected_.rfind(commandEnd);
  const std::size_t mark = collected_.rfind(statusMark, to);
  if (!sent || from == std::string::npos || to == std::string::npos || mark == std::string::npos ||
      mark < from)
    return runExiftool(arguments, output, startFailure);
  const std::size_t start = from + warmUpEnd.size();
  output.append(collected_, start, mark - start);
  return std::atoi(collected_.c_str() + mark + statusMark.size()) == 0;
}

// exiftool's answers and messages, for the commands of a session: the messages go to a pipe
// of their own, so that they never mix with the answers the callers read. Staging folders
// of sent commands go as soon as their end mark arrives, on the reader thread, or when
// exiftool ends.
class ExiftoolSession::Output : public CRedirector {
 public:
  enum Stream { answers, messages };

  ~Output() override { Close(); }

  void removeAfter(const std::string& mark, const std::string& folder) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!ended_ && findMark(texts_[answers], mark) == std::string::npos) {
        folders_.emplace_back(mark, folder);
        return;
      }
    }
    removeStagingFolder(folder);
  }

  // Waits until `mark` stands in what exiftool wrote to `stream`, or until it has ended;
  // hands what it wrote there before the mark to `before` (when given) and drops it with
  // the mark.
  bool waitFor(Stream stream, const std::string& mark, std::string* before) {
    std::string& text = texts_[stream];
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || findMark(text, mark) != std::string::npos; });
    const std::size_t at = findMark(text, mark);
    if (at == std::string::npos) return false;
    if (before) before->assign(text, 0, at);
    text.erase(0, at + mark.size());
    return true;
  }

 protected:
  // A waiter sees a mark only once the folders it frees are gone.
  void OnStdOut(const char* text, std::size_t length) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    texts_[answers].append(text, length);
    removeFolders(false);
    changed_.notify_all();
  }
  void OnErrorOutput(const char* text, std::size_t length) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    texts_[messages].append(text, length);
    changed_.notify_all();
  }
  void OnStdErr(const char*) override {}
  void OnEnd(int) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    removeFolders(true);
    changed_.notify_all();
  }

 private:
  // Removes the folders whose mark has arrived, or all of them; the lock held.
  void removeFolders(bool all) {
    for (auto f = folders_.begin(); f != folders_.end();) {
      if (all || findMark(texts_[answers], f->first) != std::string::npos) {
        removeStagingFolder(f->second);
        f = folders_.erase(f);
      } else {
        ++f;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string texts_[2];  // by Stream
  std::vector<std::pair<std::string, std::string>> folders_;  // end mark, staging folder
  bool ended_ = false;
};

ExiftoolSession::ExiftoolSession() : output_(std::make_unique<Output>()) {
  running_ = output_->Open({"exiftool", "-stay_open", "True", "-@", "-"},
                           CRedirector::ErrorOutput::apart,
                           CRedirector::ChildLifetime::endsWithOpener);
  if (!running_) startError_ = errno;
}

ExiftoolSession::~ExiftoolSession() {
  if (!running_) return;
  output_->WriteInput("-stay_open\nFalse\n");
  output_->CloseInput();
  output_->Wait();
}

void ExiftoolSession::removeWhenDone(const std::string& folder) {
  if (sent_.empty() || !running_) removeStagingFolder(folder);
  else output_->removeAfter(answersEnd(sent_.back()), folder);
}

std::string ExiftoolSession::answersEnd(int command) {
  return "{ready" + std::to_string(command) + "}\n";
}

std::string ExiftoolSession::messagesEnd(int command) {
  return "{orx-messages" + std::to_string(command) + "}\n";
}

// An empty command of its own number answers "{readyN}" once all before it are done, and
// ends their messages with a mark of its own; the commands' own "-q" keeps their "{ready}"
// lines back.
int ExiftoolSession::give(const std::vector<std::string>& arguments) {
  std::string lines;
  if (!running_ || !commandLines(arguments, lines)) return 0;
  const int command = ++commands_;
  const std::string end = messagesEnd(command);
  running_ = output_->WriteInput(lines + "-echo4\n" + end.substr(0, end.size() - 1) +
                                 "\n-execute" + std::to_string(command) + "\n");
  return running_ ? command : 0;
}

bool ExiftoolSession::send(const std::vector<std::string>& arguments) {
  const int command = give(arguments);
  if (command == 0) return false;
  sent_.push_back(command);
  return true;
}

bool ExiftoolSession::run(const std::vector<std::string>& arguments, std::string* printed,
                          std::string* messages) {
  const int command = give(arguments);
  if (command == 0) return false;
  for (const int before : sent_)
    running_ = running_ && output_->waitFor(Output::answers, answersEnd(before), nullptr) &&
               output_->waitFor(Output::messages, messagesEnd(before), nullptr);
  sent_.clear();
  running_ = running_ && output_->waitFor(Output::answers, answersEnd(command), printed) &&
             output_->waitFor(Output::messages, messagesEnd(command), messages);
  return running_;
}

namespace {

struct Spare {
  std::mutex mutex;
  std::unique_ptr<ExiftoolSession> session;
  bool ended = false;
  int startError = 0;  // of the last start, until it is taken
};

// Never destroyed: at the process's end exiftool is killed with the starting thread, and a
// destructor run then would only wait for it.
Spare& spare() {
  static Spare* const kept = new Spare;
  return *kept;
}

}  // namespace

void startSpareExiftool() {
  Spare& s = spare();
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.ended = false;
  if (s.session) return;
  auto session = std::make_unique<ExiftoolSession>();
  s.startError = session->startError();
  if (session->running()) s.session = std::move(session);
}

std::string takeSpareExiftoolStartFailure() {
  Spare& s = spare();
  const std::lock_guard<std::mutex> lock(s.mutex);
  const int error = std::exchange(s.startError, 0);
  return error != 0 ? exiftoolStartFailure(error) : "";
}

void warmUpSpareExiftool(const SpareWarmUp& warmUp) {
  Spare& s = spare();
  const std::lock_guard<std::mutex> lock(s.mutex);
  if (s.session && !warmUp.commands.empty()) s.session->send(warmUp.commands);
  if (warmUp.folder.empty()) return;
  if (s.session) s.session->removeWhenDone(warmUp.folder);
  else removeStagingFolder(warmUp.folder);
}

std::unique_ptr<ExiftoolSession> takeSpareExiftool() {
  Spare& s = spare();
  const std::lock_guard<std::mutex> lock(s.mutex);
  return std::move(s.session);
}

void returnSpareExiftool(std::unique_ptr<ExiftoolSession> session) {
  if (!session) return;
  {
    Spare& s = spare();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.ended && !s.session && session->running()) {
      s.session = std::move(session);
      return;
    }
  }
  session.reset();
}

bool runInSpareExiftool(const std::vector<std::string>& commands) {
  std::unique_ptr<ExiftoolSession> session = takeSpareExiftool();
  const bool done = session && session->run(commands);
  returnSpareExiftool(std::move(session));
  return done;
}

void endSpareExiftool() {
  std::unique_ptr<ExiftoolSession> session;
  {
    Spare& s = spare();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.ended = true;
    session = std::move(s.session);
  }
}

}  // namespace orx
