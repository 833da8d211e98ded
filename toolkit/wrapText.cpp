/*
 * Splits the text at its line feeds and greedily refills each line that is too wide. Pieces that
 * end after a blank or slash are added until one no longer fits, and a piece too wide on its own
 * is cut between UTF-8 characters. The width callback is asked about every trial line.
 */
#include "toolkit/wrapText.h"

#include <vector>

namespace orx {

namespace {

// Pieces of a line that each end where a break may follow: after a blank or a "/".
std::vector<std::string> breakablePieces(const std::string& line) {
  // Starts with one empty piece so the first character has somewhere to go. For example, "a/b c"
  // gives "a/", "b ", "c", and an empty line gives no pieces.
  std::vector<std::string> pieces(1);
  for (char c : line) {
    pieces.back() += c;
    if (c == ' ' || c == '/') pieces.emplace_back();
  }
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

// Continuation bytes (0x80 to 0xBF) count as 1, so a stray one is kept as a character of its own
// and the loop still moves on.
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// A piece wider than the line: cut between characters.
void cutPiece(const std::string& piece, double maxWidth,
              const std::function<double(const std::string&)>& width,
              std::vector<std::string>& lines) {
  std::string line;
  for (std::size_t at = 0; at < piece.size();) {
    const std::string character = piece.substr(at, utf8Length(piece[at]));
    at += character.size();
    // A line always takes at least one character, even one wider than maxWidth, so every pass of
    // the loop advances.
    if (!line.empty() && width(line + character) > maxWidth) {
      lines.push_back(line);
      line.clear();
    }
    line += character;
  }
  if (!line.empty()) lines.push_back(line);
}

std::string withoutTrailingBlank(std::string line) {
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void wrapLine(const std::string& text, double maxWidth,
              const std::function<double(const std::string&)>& width, std::string& out) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& piece : breakablePieces(text)) {
    // The blank that a break here would replace is left out of the width.
    if (width(withoutTrailingBlank(line + piece)) <= maxWidth) {
      line += piece;
      continue;
    }
    if (!line.empty()) lines.push_back(withoutTrailingBlank(line));
    line = piece;
    if (width(withoutTrailingBlank(line)) > maxWidth) {
      cutPiece(withoutTrailingBlank(line), maxWidth, width, lines);
      // The last fragment of a cut piece stays open so that later pieces can join it. Its blank is
      // put back so that a later break can still drop it.
      line = lines.back() + (piece.back() == ' ' ? " " : "");
      lines.pop_back();
    }
  }
  lines.push_back(withoutTrailingBlank(line));
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
}

}  // namespace

std::string wrapToWidth(const std::string& text, double maxWidth,
                        const std::function<double(const std::string&)>& width) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    // With no line feed left, npos takes the rest of the text.
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    // A line that fits is copied unchanged, blanks included.
    if (width(line) <= maxWidth) out += line;
    else wrapLine(line, maxWidth, width, out);
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

}  // namespace orx
