/*
 * Holds the table that ties Windows error codes to the kind names used for file errors, and checks
 * each row with one call. The codes are plain numbers, so no Windows header is needed here. They
 * are not errno values: 17 gives CrossesDevices, while on Linux errno 17 means that a file exists.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/windows_error_kinds.h"

namespace quarnel::platform {
namespace {

struct KindCase {
  int code;
  const char* kind;
};

TEST(WindowsErrorKinds, CodesGetTheSharedKindNames) {
  // Several codes may share a kind, as 2, 3, 15, 53 and 67 do. Codes without a kind must give
  // Uncategorized and not the nearest match: 15403 is TimedOut but 15404 is not. The code is
  // compared whole: -2147024891 is 0x80070005, whose low 16 bits are 5, yet it does not become
  // PermissionDenied.
  const KindCase cases[] = {
      {2, "NotFound"},
      {3, "NotFound"},
      {15, "NotFound"},
      {53, "NotFound"},
      {67, "NotFound"},
      {5, "PermissionDenied"},
      {10013, "PermissionDenied"},
      {4, "TooManyOpenFiles"},
      {8, "OutOfMemory"},
      {17, "CrossesDevices"},
      {19, "ReadOnlyFilesystem"},
      {39, "StorageFull"},
      {112, "StorageFull"},
      {80, "AlreadyExists"},
      {183, "AlreadyExists"},
      {87, "InvalidInput"},
      {232, "BrokenPipe"},
      {10058, "BrokenPipe"},
      {120, "Unsupported"},
      {121, "TimedOut"},
      {1460, "TimedOut"},
      {15403, "TimedOut"},
      {123, "InvalidFilename"},
      {161, "InvalidFilename"},
      {206, "InvalidFilename"},
      {132, "NotSeekable"},
      {145, "DirectoryNotEmpty"},
      {170, "ResourceBusy"},
      {223, "FileTooLarge"},
      {267, "NotADirectory"},
      {336, "IsADirectory"},
      {1131, "Deadlock"},
      {1142, "TooManyLinks"},
      {1231, "NetworkUnreachable"},
      {1232, "HostUnreachable"},
      {1295, "QuotaExceeded"},
      {1921, "FilesystemLoop"},
      {10035, "WouldBlock"},
      {10048, "AddrInUse"},
      {10049, "AddrNotAvailable"},
      {10050, "NetworkDown"},
      {10053, "ConnectionAborted"},
      {10054, "ConnectionReset"},
      {10057, "NotConnected"},
      {10061, "ConnectionRefused"},
      // Not ready, sharing violation and a file that cannot be accessed name no kind of their own.
      {21, "Uncategorized"},
      {32, "Uncategorized"},
      {1920, "Uncategorized"},
      {0, "Uncategorized"},
      {-2147024891, "Uncategorized"},
      {1, "Uncategorized"},
      {15404, "Uncategorized"},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_error_kind(c.code), c.kind) << c.code;
}

}  // namespace
}  // namespace quarnel::platform
