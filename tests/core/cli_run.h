/*
 * Runs the built tarrivo binary through the shell with each argument quoted. It collects the exit
 * code and the standard output, adding error output on request, and splits the output into rows of
 * tab-separated cells.
 */
#pragma once
// Runs the console companion of the build on the test's own program
// directory and splits its tab-separated output.
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/testenv.h"

namespace tarrivo::testing {

struct CommandRun {
  int rc = -1;
  std::string out;
};

// Wraps the word in single quotes and turns each quote inside it into '\'' so the shell passes the
// word unchanged.
inline std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// With `withErrors` the error output is in `out` too.
inline CommandRun tarrivo(const std::vector<std::string>& args, bool withErrors = false) {
  std::string cmd = quoted(TestEnv::binDir() + "/tarrivo");
  for (const std::string& a : args) cmd += " " + quoted(a);
  if (withErrors) cmd += " 2>&1";
  CommandRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  // rc stays -1 when popen fails or the program did not exit normally.
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::vector<std::vector<std::string>> table(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(out);
  std::string line;
  // Each line becomes a row. A line without tabs is a single cell, and empty cells between tabs
  // are kept.
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', start);
      cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace tarrivo::testing
