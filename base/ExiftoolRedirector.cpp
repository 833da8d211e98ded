#include "base/ExiftoolRedirector.h"

#include <cstdlib>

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

}  // namespace

ExiftoolRedirector::~ExiftoolRedirector() { Close(); }

void ExiftoolRedirector::OnStdOut(const char* text, std::size_t length) {
  output_.append(text, length);
}

// Callers learn of a missing exiftool from the result and carry on without its output.
void ExiftoolRedirector::OnStdErr(const char*) {}

bool runExiftool(const std::vector<std::string>& arguments, std::string& output) {
  std::vector<std::string> command{"exiftool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ExiftoolRedirector redirector(output);
  if (!redirector.Open(command)) return false;
  return redirector.Wait() == 0;
}

ExiftoolAhead::ExiftoolAhead(const std::vector<std::string>& warmUp) {
  std::string lines;
  started_ = commandLines(warmUp, lines) &&
             redirector_.Open({"exiftool", "-stay_open", "True", "-@", "-"}) &&
             redirector_.WriteInput(lines + "-execute1\n");
}

ExiftoolAhead::~ExiftoolAhead() { finish(); }

void ExiftoolAhead::finish() {
  if (!started_) return;
  started_ = false;
  redirector_.WriteInput("-stay_open\nFalse\n");
  redirector_.CloseInput();
  redirector_.Wait();
}

bool ExiftoolAhead::run(const std::vector<std::string>& arguments, std::string& output) {
  std::vector<std::string> command = arguments;
  command.insert(command.end(), {"-echo3", statusMark + "${status}}"});
  std::string lines;
  if (!started_ || !commandLines(command, lines)) {
    finish();
    return runExiftool(arguments, output);
  }
  const bool sent = redirector_.WriteInput(lines + "-execute2\n");
  finish();
  const std::size_t from = collected_.find(warmUpEnd);
  const std::size_t to = collected_.rfind(commandEnd);
  const std::size_t mark = collected_.rfind(statusMark, to);
  if (!sent || from == std::string::npos || to == std::string::npos || mark == std::string::npos ||
      mark < from)
    return runExiftool(arguments, output);
  const std::size_t start = from + warmUpEnd.size();
  output.append(collected_, start, mark - start);
  return std::atoi(collected_.c_str() + mark + statusMark.size()) == 0;
}

}  // namespace orx
