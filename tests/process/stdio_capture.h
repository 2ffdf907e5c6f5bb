// Points this process's standard output and standard error at a file for a
// scope, so that tests can see what the children that inherit them write.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace process_test {

class StdioCapture {
 public:
  StdioCapture() {
    fd_ = ::mkstemp(path_.data());
    fflush(stdout);
    fflush(stderr);
    saved_out_ = ::dup(STDOUT_FILENO);
    saved_err_ = ::dup(STDERR_FILENO);
    ::dup2(fd_, STDOUT_FILENO);
    ::dup2(fd_, STDERR_FILENO);
  }
  StdioCapture(const StdioCapture&) = delete;
  StdioCapture& operator=(const StdioCapture&) = delete;
  ~StdioCapture() {
    restore();
    ::close(fd_);
    ::unlink(path_.c_str());
  }

  // What was written so far; gives the streams back first.
  std::string text() {
    restore();
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  void restore() {
    if (saved_out_ < 0) return;
    fflush(stdout);
    fflush(stderr);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::dup2(saved_err_, STDERR_FILENO);
    ::close(saved_out_);
    ::close(saved_err_);
    saved_out_ = saved_err_ = -1;
  }

  std::string path_ = (std::filesystem::temp_directory_path() / "stdio-capture-XXXXXX").string();
  int fd_ = -1, saved_out_ = -1, saved_err_ = -1;
};

}  // namespace process_test
