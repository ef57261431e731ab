#pragma once

#include <filesystem>

namespace quarnel::testing_support {

// Faults the few system calls of a folder walk cannot meet here: the tests run as
// root, where permission bits deny nothing. Every other path passes through.
// - A refused folder's listing fails with "permission denied".
// - Opening a named pipe that blocks waits, as on a hung share, until its other end
//   is opened (the program itself opens without waiting).
// The faults stay until cleared; clear them before the test ends.
void refuse_listing(const std::filesystem::path& folder);
void block_on_open(const std::filesystem::path& file);
void clear_file_faults();

}  // namespace quarnel::testing_support
