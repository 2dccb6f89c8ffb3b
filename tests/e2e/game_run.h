// Runs the real executable headless and collects what it prints: the end-to-end tests'
// one way to play a run and read its trace.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/storage/preferences.h"

namespace e2e {

struct GameRun {
  int exitCode = -1;
  std::vector<std::string> lines;  // standard output, line by line
  std::string errors;              // standard error
};

// A data directory that does not exist yet, named for the test and this process.
inline std::filesystem::path FreshDir(const std::string& name) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("salon_e2e_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

// `EXE --data-dir DIR ARGS`, with no standard input.
inline GameRun PlayProgram(const std::filesystem::path& exe, const std::string& args,
                           const std::filesystem::path& dataDir) {
  const std::filesystem::path errFile = dataDir.string() + ".stderr";
  const std::string cmd = "'" + exe.string() + "' --data-dir '" + dataDir.string() + "' " + args + " 2>'" +
                          errFile.string() + "' </dev/null";
  GameRun run;
  FILE* out = ::popen(cmd.c_str(), "r");
  if (!out) return run;
  char buf[4096];
  std::string line;
  while (fgets(buf, sizeof buf, out)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      run.lines.push_back(line);
      line.clear();
    }
  }
  const int status = ::pclose(out);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  std::stringstream ss;
  ss << err.rdbuf();
  run.errors = ss.str();
  std::filesystem::remove(errFile);
  return run;
}

// `salon --video none --data-dir DIR ARGS`, with no standard input.
inline GameRun PlaySalon(const std::string& args, const std::filesystem::path& dataDir) {
  return PlayProgram(SALON_EXE, "--video none " + args, dataDir);
}

inline int Stored(const std::filesystem::path& dir, const char* key, int fallback) {
  return eng::Preferences::OpenInDataDir(dir)->GetInt(key, fallback);
}

}  // namespace e2e
