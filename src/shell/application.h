#pragma once

namespace quarnel {

// Assembles the native side in its fixed order and runs the event loop until
// the application exits; answers the process exit code.
int runApplication(int argc, char** argv);

}  // namespace quarnel
