// Runs one child program with its standard output and standard error on pipes, and hands
// what it prints to virtual hooks from a reader thread of its own. Children get an
// argument vector, never a shell line, so no argument is ever re-read as code.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

// One run at a time. Open, Wait and Close belong to one owner thread; the hooks run on the
// reader thread (OnStdErr also on the owner's thread, for failures inside Open) and must
// not call Open, Wait or Close. A subclass's destructor must call Close itself, so that no
// hook runs on a half-destroyed object.
//
// A run ends when the child's output has reached end of file and the child has exited
// (or has exited and left nothing unread in its pipes), when reading fails, or when the
// owner calls Close. End of output is never recognised from the text itself.
class CRedirector {
 public:
  // The run's end as OnEnd and Wait report it: the child's exit status (0-255), or one of:
  static constexpr int endedBySignal = -1;   // killed by a signal, or its status was lost
  static constexpr int stoppedByClose = -2;  // the owner closed the run; the child may still run
  static constexpr int readFailed = -3;      // reading the pipe failed
  static constexpr int notStarted = -4;      // no run was started

  // Where the child's standard error goes: into the output, in the order written, or
  // to a pipe of its own, for children whose output is data that messages would spoil.
  enum class ErrorOutput { withOutput, apart };

  // Whether the child outlives the opening thread: a child that only ends on its input's
  // end of file may not notice it (one that polls its input), so such a child is killed
  // when the thread that opened it ends, also when the process is killed.
  enum class ChildLifetime { independent, endsWithOpener };

  CRedirector() = default;
  virtual ~CRedirector();
  CRedirector(const CRedirector&) = delete;
  CRedirector& operator=(const CRedirector&) = delete;

  // Closes any run in progress, then starts arguments[0] (searched on PATH when it has no
  // '/') with `arguments` as its argument vector. The child's standard input is a pipe
  // that delivers what WriteInput gives and stays open while the run lasts or until
  // CloseInput. Returns false after passing
  // "\n\nRedirect console error: ..." to OnStdErr; errno then still names the failure.
  bool Open(const std::vector<std::string>& arguments,
            ErrorOutput errorOutput = ErrorOutput::withOutput,
            ChildLifetime lifetime = ChildLifetime::independent);

  // Blocks until the run has ended, releases it and returns its end (notStarted when
  // nothing was opened). Every hook call of the run happens before Wait returns.
  int Wait();

  // Writes `text` whole to the child's standard input; false when no run takes input or
  // the child has closed it (no SIGPIPE reaches the process). Owner thread only.
  bool WriteInput(const std::string& text);
  // Closes the child's standard input, which then sees end of file. Owner thread only.
  void CloseInput();

  // Stops reading, releases the pipes and returns once the reader thread has finished.
  // The child is never killed: one still running loses its output pipe and sees end of
  // file on its input. Safe to call when nothing runs.
  void Close();

 protected:
  // A piece of the child's output, in the order written; `text[length]` is a NUL, and
  // NUL bytes inside the piece are passed on. Pieces break anywhere, even inside a line.
  // The base class writes it to the process's standard output.
  virtual void OnStdOut(const char* text, std::size_t length);
  // A piece of the child's standard error, when Open kept it apart; pieces as for
  // OnStdOut. The base class writes it to the process's standard error.
  virtual void OnErrorOutput(const char* text, std::size_t length);
  // One of the redirector's own error texts; the base class writes it to standard error.
  virtual void OnStdErr(const char* text);
  // Called once per started run, on the reader thread, after the last piece of output.
  virtual void OnEnd(int end);

  // Whether the calling thread is this redirector's reader thread.
  bool onReaderThread() const;

 private:
  enum class ReadResult { piece, nothing, endOfFile, failed };
  enum Stream { output, errors, streamCount };

  void readerMain();
  int pumpOutput();
  ReadResult readPiece(Stream stream);
  bool drainRest(Stream stream);
  bool collectExit(int& end);
  bool failOpen(int error, const std::string& program);
  void releaseHandles();

  std::thread reader_;
  int stopEvent_ = -1;    // eventfd; readable once Close asks the reader to stop
  int childInput_ = -1;   // write end of the child's standard input
  int childOutput_[streamCount] = {-1, -1};  // read ends: standard output (with standard
                                             // error, unless apart) and standard error
  int childExit_ = -1;    // pidfd, readable when the child exits; -1 where unsupported
  pid_t child_ = 0;
  int end_ = notStarted;
};
