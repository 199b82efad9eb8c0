#include "tests/support/run_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace bytally::testing {
namespace {

void Pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Spawned Spawn(const std::string& program, const std::vector<std::string>& args, const std::function<void()>& beforeExec,
              bool discard) {
  // The test itself must not die writing to a child that has gone.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  Pipe(in);
  Pipe(out);
  Pipe(err);
  pid_t pid = ::fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec: give the child the default back.
    ::signal(SIGPIPE, SIG_DFL);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(discard ? null : out[1], STDOUT_FILENO);
    ::dup2(discard ? null : err[1], STDERR_FILENO);
    if (beforeExec) beforeExec();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  return Spawned{pid, in[1], out[0], err[0]};
}

namespace {

// Feeds input, drains both outputs together so no pipe fills up, and waits
// for the child; kills it at the deadline.
Finished Drain(Spawned& child, const std::string& input, std::chrono::seconds deadline) {
  Finished result;
  auto until = std::chrono::steady_clock::now() + deadline;
  std::size_t fed = 0;
  if (input.empty()) CloseIfOpen(child.In);
  pollfd fds[3] = {{child.Out, POLLIN, 0}, {child.Err, POLLIN, 0}, {child.In, POLLOUT, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    ::poll(fds, 3, static_cast<int>(std::min<long long>(left.count(), 100)));
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        CloseIfOpen(fds[k].fd);
      } else {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(fds[2].fd, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n <= 0 || fed == input.size()) CloseIfOpen(fds[2].fd);
    }
  }
  for (auto& fd : fds) CloseIfOpen(fd.fd);
  child.In = child.Out = child.Err = -1;
  int status = 0;
  bool killed = false;
  while (::waitpid(child.Pid, &status, WNOHANG) != child.Pid) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(child.Pid, SIGKILL);
      ::waitpid(child.Pid, &status, 0);
      killed = true;
      break;
    }
    ::usleep(1000);
  }
  if (killed) ADD_FAILURE() << "the child was still running after " << deadline.count() << " s and was killed";
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

}  // namespace

Finished WaitFor(Spawned& child, std::chrono::seconds deadline) { return Drain(child, {}, deadline); }

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                         const std::function<void()>& beforeExec) {
  Spawned child = Spawn(program, args, beforeExec);
  Finished finished = Drain(child, input, kProcessDeadline);
  return ProcessResult{finished.ExitCode, std::move(finished.Out), std::move(finished.Err)};
}

}  // namespace bytally::testing
