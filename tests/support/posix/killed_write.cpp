/*
 * Forks a child that kills itself inside the write's step callback, leaving the files on disk just
 * as that step left them.
 */
#include "support/killed_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarnel::testing_support {

void write_and_die_after(const std::filesystem::path& app_data, const SavedFolder& folder, WriteStep step) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    write_saved_folder(app_data, folder, [step](WriteStep done) {
      // SIGKILL can't be caught, so no destructor or exit handler tidies up.
      if (done == step) ::kill(::getpid(), SIGKILL);
    });
    ::_exit(0);  // not reached when the step happens
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write never reached its step";
}

}  // namespace quarnel::testing_support
