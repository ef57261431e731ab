/*
 * Runs a program to its end and returns its exit code with everything it wrote to standard output
 * and standard error. Each output has its own pipe: run creates both, spawns the child on their
 * write ends, lets drain read until both are at their end, and only then waits for the exit
 * status.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/files.h"
#include "platform/posix/exec_arguments.h"
#include "platform/processes.h"

namespace quarnel::platform {

namespace {

// Both outputs are drained together so that neither pipe fills and stalls the child.
void drain(int output, int errors, CapturedRun& run) {
  std::array<pollfd, 2> fds{{{output, POLLIN, 0}, {errors, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&run.standard_output, &run.standard_error};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, not just POLLIN, because a closed write end may be reported as
      // POLLHUP alone.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished pipe drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

class PosixCapturedProcesses final : public CapturedProcesses {
 public:
  Result<CapturedRun> run(const CapturedCommand& command) override {
    int output[2];
    int errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return failure(os_error_text(errno));
    if (::pipe2(errors, O_CLOEXEC) != 0) {
      // The close calls may overwrite errno, so it is saved first.
      const int code = errno;
      ::close(output[0]);
      ::close(output[1]);
      return failure(os_error_text(code));
    }
    const ExecArguments exec(command.program, command.arguments, command.added_environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates made by dup2 lack close-on-exec, so descriptors 1 and 2 survive the exec
    // while the original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, exec.argv()[0], &actions, nullptr, exec.argv(), exec.envp());
    // The host's write ends must be closed before drain, which would otherwise never see the end
    // of either pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(errors[1]);
    // posix_spawn returns the error number itself rather than setting errno.
    if (started != 0) {
      ::close(output[0]);
      ::close(errors[0]);
      return failure(os_error_text(started));
    }
    CapturedRun run;
    drain(output[0], errors[0], run);
    ::close(output[0]);
    ::close(errors[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return failure(os_error_text(errno));
    }
    // A child ended by a signal is reported the way shells do: signal 9 gives 128 + 9 = 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
  }
};

}  // namespace

std::unique_ptr<CapturedProcesses> system_captured_processes() { return std::make_unique<PosixCapturedProcesses>(); }

}  // namespace quarnel::platform
