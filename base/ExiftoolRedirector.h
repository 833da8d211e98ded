// Runs the metadata tool exiftool (the program on PATH) and collects what it prints, for
// the embedded-profile extraction, the metadata copy and the project manager's batches.
#pragma once
#include "base/CRedirector.h"

#include <memory>
#include <string>
#include <vector>

namespace orx {

// Appends the child's standard output and standard error, byte for byte in the order
// written, to the caller's string; the redirector's own error texts are dropped, and so is
// standard error when Open kept it apart.
class ExiftoolRedirector : public CRedirector {
 public:
  explicit ExiftoolRedirector(std::string& output) : output_(output) {}
  ~ExiftoolRedirector() override;

 protected:
  void OnStdOut(const char* text, std::size_t length) override;
  void OnErrorOutput(const char* text, std::size_t length) override;
  void OnStdErr(const char* text) override;

 private:
  std::string& output_;
};

// The user's sentence for an exiftool that could not be started, with the system's reason
// for `error`, the error number of the failed start.
std::string exiftoolStartFailure(int error);

// Runs "exiftool" with `arguments` (exiftool's own, one element each, file names as
// absolute paths so that none reads as an option), appends its whole output to `output`
// and returns once exiftool has exited and its output is read. Returns true when exiftool
// exited with status 0. When exiftool cannot be started, `output` stays unchanged and
// `startFailure` (when given) receives the sentence that says why (exiftoolStartFailure).
// Blocks the calling thread and pumps no events; any thread may call it, also several at
// once.
bool runExiftool(const std::vector<std::string>& arguments, std::string& output,
                 std::string* startFailure = nullptr);

// runExiftool for a command whose standard output is data (a metadata text): `printed`
// receives that output alone, exiftool's messages are dropped. True when exiftool exited
// with status 0, so that the output is whole.
bool runExiftoolForData(const std::vector<std::string>& arguments, std::string& printed);

class ExiftoolSession;

// An exiftool started before the files of its command are ready. Most of a run's time is
// exiftool loading the modules of the formats it meets; a stand-in command given at once
// (`warmUp`, e.g. the same copy into a small file) loads them while the caller works, and
// `run` then only pays for the command itself. The arguments go to exiftool as lines of its
// standard input, each escaped so that no name can split into more arguments. The
// program's spare exiftool (below) serves it when it is free, which saves exiftool's start.
// Owner thread only; the destructor waits for an exiftool that was not given its command to
// end.
class ExiftoolAhead {
 public:
  explicit ExiftoolAhead(const std::vector<std::string>& warmUp);
  ~ExiftoolAhead();
  ExiftoolAhead(const ExiftoolAhead&) = delete;
  ExiftoolAhead& operator=(const ExiftoolAhead&) = delete;

  // Runs `arguments` as runExiftool does, with the same result, output and start failure
  // (the warm-up's output left out; from the spare, exiftool's messages come before its
  // answers), and ends exiftool or gives the spare back. Once only; where exiftool did not
  // start ahead, it starts now.
  bool run(const std::vector<std::string>& arguments, std::string& output,
           std::string* startFailure = nullptr);

 private:
  void finish();

  std::unique_ptr<ExiftoolSession> spare_;
  std::string collected_;  // everything exiftool printed, the warm-up's part first
  ExiftoolRedirector redirector_{collected_};
  bool started_ = false;
};

// One exiftool kept running between commands, so that a command pays for its files only:
// starting exiftool costs more than reading the metadata of a few photographs. exiftool
// waiting for commands polls its input for ever once that input has ended, so it is
// killed when the thread that started it ends, however its process ends. One thread at a
// time uses it, which need not be the one that started it.
class ExiftoolSession {
 public:
  // Starts exiftool; running() tells whether it started.
  ExiftoolSession();
  // Asks exiftool to end and waits for it.
  ~ExiftoolSession();
  ExiftoolSession(const ExiftoolSession&) = delete;
  ExiftoolSession& operator=(const ExiftoolSession&) = delete;

  // Whether exiftool runs and has finished every command it was given.
  bool running() const { return running_; }
  // The error number of the failed start when exiftool could not be started; 0 when it was.
  int startError() const { return startError_; }

  // Gives exiftool `arguments` (one command or several, each ended by "-execute") and
  // returns once it has finished them and every command sent before. `printed`, when given,
  // receives what they printed on standard output, and `messages` what they wrote to
  // standard error (exiftool's errors and warnings); the output of the commands sent before
  // is dropped. False, with nothing given, when an argument cannot pass as a line of
  // exiftool's input; false when exiftool has ended before it finished them, and running()
  // answers false from then on.
  bool run(const std::vector<std::string>& arguments, std::string* printed = nullptr,
           std::string* messages = nullptr);

  // Gives exiftool `arguments` as run does, without waiting for them; false as for run.
  bool send(const std::vector<std::string>& arguments);

  // Removes the staging folder `folder` (base/temporaryFiles.h) as soon as exiftool has
  // finished the commands sent so far, or has ended; at once when none are pending.
  void removeWhenDone(const std::string& folder);

 private:
  class Output;

  // The number of the command given, 0 when none was.
  int give(const std::vector<std::string>& arguments);
  // The marks that end what command number `command` printed and its messages.
  static std::string answersEnd(int command);
  static std::string messagesEnd(int command);

  std::unique_ptr<Output> output_;
  std::vector<int> sent_;  // the numbers of the commands sent and not waited for
  int commands_ = 0;
  bool running_ = false;
  int startError_ = 0;
};

// Work for the spare while it waits for its first caller: commands (each ended by
// "-execute") that load the modules of a later command, and the staging folder they write
// in, removed once they are done.
struct SpareWarmUp {
  std::vector<std::string> commands;
  std::string folder;
};

// The program's spare exiftool: started once, at the program's start, on the thread that
// runs the program to its end, so that the first metadata read does not wait for exiftool
// to start. A caller takes it for one batch of commands and returns it; while it is taken
// (or none runs), others start exiftool as before. Any thread.
void startSpareExiftool();
// Gives the spare `warmUp`'s commands when it runs and no caller holds it; a later caller's
// commands run after them. The warm-up's folder goes at once otherwise.
void warmUpSpareExiftool(const SpareWarmUp& warmUp);
// Once after a startSpareExiftool that could not start exiftool: the sentence that says why
// (exiftoolStartFailure), for the user's one notice of the run; empty at every other call.
std::string takeSpareExiftoolStartFailure();
// The spare, or null when none runs or another caller holds it.
std::unique_ptr<ExiftoolSession> takeSpareExiftool();
// Keeps `session` as the spare when it still runs and none is kept; ends it otherwise.
void returnSpareExiftool(std::unique_ptr<ExiftoolSession> session);
// Runs `commands` (each ended by "-execute") in the spare when no caller holds it, so that
// they pay no start of exiftool; their output is dropped. False when the spare did not run
// them all: the caller then runs them itself, after removing what they may have half written.
bool runInSpareExiftool(const std::vector<std::string>& commands);
// Ends the spare; one taken now is ended when it is returned, unless a spare was started
// again meanwhile.
void endSpareExiftool();

}  // namespace orx
