// Reading the log of the stand-in archiver (fake_arj.cpp).
#pragma once
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// One run of the stand-in archiver as its log tells it.
struct ArjRun {
  std::vector<std::string> args;  // argv[0] included
  std::string cwd;
  std::vector<std::string> lists;  // the bytes of each !file
};

inline std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

inline std::vector<ArjRun> ReadRuns(const std::string& log) {
  std::vector<ArjRun> runs;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "run") {
      runs.emplace_back();
    } else if (runs.empty() || line == "end") {
      continue;
    } else if (line.rfind("arg ", 0) == 0) {
      runs.back().args.push_back(Unescape(line.substr(4)));
    } else if (line.rfind("cwd ", 0) == 0) {
      runs.back().cwd = line.substr(4);
    } else if (line.rfind("list ", 0) == 0) {
      runs.back().lists.push_back(Unescape(line.substr(5)));
    }
  }
  return runs;
}

}  // namespace e2e
