#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace bytally::testing {
namespace {

void Pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

Spawned Spawn(const std::string& program, const std::vector<std::string>& args, const std::function<void()>& beforeExec,
              bool discard) {
  int in[2], out[2], err[2];
  Pipe(in);
  Pipe(out);
  Pipe(err);
  pid_t pid = ::fork();
  if (pid == 0) {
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

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                         const std::function<void()>& beforeExec) {
  ::signal(SIGPIPE, SIG_IGN);
  Spawned child = Spawn(program, args, beforeExec);
  // Feed the input and drain both outputs together so no pipe fills up.
  ProcessResult result;
  std::size_t fed = 0;
  if (input.empty()) {
    ::close(child.In);
    child.In = -1;
  }
  pollfd fds[3] = {{child.Out, POLLIN, 0}, {child.Err, POLLIN, 0}, {child.In, POLLOUT, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    ::poll(fds, 3, -1);
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
      } else {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(fds[2].fd, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n <= 0 || fed == input.size()) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  if (fds[2].fd >= 0) ::close(fds[2].fd);
  int status = 0;
  ::waitpid(child.Pid, &status, 0);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace bytally::testing
