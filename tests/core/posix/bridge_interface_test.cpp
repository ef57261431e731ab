/*
 * Checks that the command opens the loopback address with the configured port and passes on an
 * opener's failure.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/app/host.h"
#include "support/host_fakes.h"

namespace quarnel {
namespace {

TEST(BridgeInterface, OpensTheBridgePageOnTheConfiguredPort) {
  testing::FakePorts fakes;
  testing::UrlOpener opener;
  ::setenv("QUARNEL_TEST_BRIDGE_PORT", "51234", 1);
  // The port must be read during creation, because the variable is unset before either call.
  auto host =
      Host::create({fakes.clock, fakes.events, fakes.main_thread, fakes.windows, fakes.dialogs, opener, fakes.http},
                   testing::test_folders());
  ::unsetenv("QUARNEL_TEST_BRIDGE_PORT");
  EXPECT_EQ(testing::call(*host, "native_open_bridge_interface", "{}"), "null");
  opener.failure = "no browser";
  EXPECT_EQ(testing::call(*host, "native_open_bridge_interface", "{}"), "error: no browser");
  // Two entries, because the failed attempt is recorded as well.
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"http://127.0.0.1:51234", "http://127.0.0.1:51234"}));
}

}  // namespace
}  // namespace quarnel
