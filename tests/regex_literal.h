// Death tests match a report exactly: its text as a regular expression
// that matches only itself.
#pragma once

#include <string>

inline std::string regex_literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}
