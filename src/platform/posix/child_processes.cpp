/*
 * Starts long-running children whose output is appended to a log file and whose standard input
 * stays open to the host through a pipe. spawn opens every descriptor, forks, and then reads a
 * second pipe that tells whether the exec worked: an error number means failure, end of file means
 * the new program is running. The PosixChild it returns owns the write end of the input pipe and
 * answers state queries without blocking.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/posix/exec_arguments.h"
#include "platform/processes.h"

namespace quarnel::platform {
namespace {

// The child moves its report end to this fixed number, so the descriptor sweep can run in two
// ranges, below and above it.
constexpr int kReportFd = 1000;

// Destroying it closes the input pipe, but neither stops the child nor waits for it.
class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, int input) : pid_(pid), input_(input) {}
  ~PosixChild() override {
    if (input_ >= 0) ::close(input_);
  }

  std::uint32_t pid() const override { return static_cast<std::uint32_t>(pid_); }

  ChildState state(std::string& error) override {
    std::lock_guard lock(mutex_);
    // A successful waitpid reaps the child, after which its pid may be reused, so the exit is
    // remembered and waitpid is not called again.
    if (exited_) return ChildState::Exited;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == 0) return ChildState::Running;
    if (got == pid_) {
      exited_ = true;
      return ChildState::Exited;
    }
    error = os_error_text(errno);
    return ChildState::Unknown;
  }

  bool has_input() const override { return input_ >= 0; }

  // Can deliver input only once: the pipe is closed afterwards, which the child sees as end of
  // input, and later calls return at once.
  void write_input_and_close(std::string_view bytes) override {
    if (input_ < 0) return;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::write(input_, bytes.data() + sent, bytes.size() - sent);
      if (n < 0 && errno == EINTR) continue;
      // Any other failure, such as EPIPE from a child that has ended, drops the rest of the bytes
      // without a report.
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(input_);
    input_ = -1;
  }

 private:
  const pid_t pid_;
  int input_;
  std::mutex mutex_;
  bool exited_ = false;
};

void close_all(std::initializer_list<int> fds) {
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

// Closes descriptors lo..hi; async-signal-safe (runs between fork and exec).
void close_descriptors(unsigned lo, unsigned hi) {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, lo, hi, 0U) == 0) return;
#endif
  // Fallback when the system call is absent or refused: descriptors are closed one by one, up to
  // the open-file limit and not beyond 65535.
  const long limit = ::sysconf(_SC_OPEN_MAX);
  const unsigned top = limit > 0 && static_cast<unsigned long>(limit) <= hi ? static_cast<unsigned>(limit) : hi;
  for (unsigned fd = lo; fd <= top && fd < 65536; ++fd) ::close(static_cast<int>(fd));
}

class PosixChildProcesses final : public ChildProcesses {
 public:
  std::unique_ptr<ChildProcess> spawn(const ChildCommand& command, std::string& error) override {
    // A stop line written to a child that just died must not end the host.
    ::signal(SIGPIPE, SIG_IGN);
    const int output = ::open(command.output_log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (output < 0) return fail(error, errno);
    // Both outputs share one log; O_APPEND puts each write at the current end, so neither
    // overwrites the other.
    const int errors = ::open(command.output_log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (errors < 0) {
      const int code = errno;
      close_all({output});
      return fail(error, code);
    }
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      const int code = errno;
      close_all({output, errors});
      return fail(error, code);
    }
    // An exec failure is reported back through this pipe.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
      const int code = errno;
      close_all({output, errors, pipe_fds[0], pipe_fds[1]});
      return fail(error, code);
    }

    // Built before the fork, because allocating memory in the child could deadlock on a lock
    // another thread held at that moment.
    const ExecArguments exec(command.program, command.arguments, command.added_environment);
    const std::string folder = command.working_folder.string();

    const pid_t pid = ::fork();
    if (pid < 0) {
      const int code = errno;
      close_all({output, errors, pipe_fds[0], pipe_fds[1], report[0], report[1]});
      return fail(error, code);
    }
    if (pid == 0) {
      // The report pipe must survive the descriptor sweep until exec closes it.
      if (::dup2(report[1], kReportFd) < 0) ::_exit(127);
      ::fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
      exec_child_reporting(pipe_fds[0], output, errors, folder.c_str(), exec.argv(), exec.envp());
    }
    // The host's copy of report[1] has to go before the read below, which would otherwise wait
    // forever after a successful exec.
    close_all({output, errors, pipe_fds[0], report[1]});
    int child_errno = 0;
    ssize_t got;
    do got = ::read(report[0], &child_errno, sizeof child_errno);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A full error number means the program never started; the child is already exiting, so it is
    // reaped here and leaves no zombie.
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
      ::close(pipe_fds[1]);
      ::waitpid(pid, nullptr, 0);
      return fail(error, child_errno);
    }
    return std::make_unique<PosixChild>(pid, pipe_fds[1]);
  }

 private:
  static std::unique_ptr<ChildProcess> fail(std::string& error, int code) {
    error = os_error_text(code);
    return nullptr;
  }

  [[noreturn]] static void exec_child_reporting(int input, int output, int errors, const char* folder,
                                                char* const* argv, char* const* envp) {
    // dup2 clears close-on-exec on descriptors 0 to 2, so these stay open in the new program.
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(errors, 2) < 0) report_and_exit(errno);
    // No other descriptor of the host reaches the child.
    close_descriptors(3, static_cast<unsigned>(kReportFd) - 1);
    close_descriptors(static_cast<unsigned>(kReportFd) + 1, ~0U);
    ::signal(SIGPIPE, SIG_DFL);
    // The folder changes before the exec, so a relative program path is resolved against it.
    if (::chdir(folder) != 0) report_and_exit(errno);
    ::execve(argv[0], argv, envp);
    report_and_exit(errno);
  }

  // Uses _exit, which skips the exit handlers and stream buffers copied from the host.
  [[noreturn]] static void report_and_exit(int code) {
    [[maybe_unused]] ssize_t ignored = ::write(kReportFd, &code, sizeof code);
    ::_exit(127);
  }
};

}  // namespace

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::unique_ptr<ChildProcesses> system_child_processes() { return std::make_unique<PosixChildProcesses>(); }

}  // namespace quarnel::platform
