/*
 * Passes the process arguments to runApplication and returns its exit code.
 */
#include "shell/application.h"

int main(int argc, char** argv) { return quarnel::runApplication(argc, argv); }
