/*
 * Maps Windows error codes to kind names by binary search in a constant table. The search relies
 * on ascending codes, which the build checks, so a new entry must go in at its place by number.
 * The returned views point to string literals and stay valid for the whole run.
 */
#include "platform/windows_error_kinds.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quarnel::platform {

namespace {

// Sorted by code. Sharing violations (32), drives that are not ready (21) and
// files that cannot be accessed (1920) stay "Uncategorized" on purpose.
constexpr std::pair<int, std::string_view> kKinds[] = {
    {2, "NotFound"},
    {3, "NotFound"},
    {4, "TooManyOpenFiles"},
    {5, "PermissionDenied"},
    {8, "OutOfMemory"},
    {14, "OutOfMemory"},
    {15, "NotFound"},
    {17, "CrossesDevices"},
    {19, "ReadOnlyFilesystem"},
    {39, "StorageFull"},
    {53, "NotFound"},
    {67, "NotFound"},
    {80, "AlreadyExists"},
    {87, "InvalidInput"},
    {109, "BrokenPipe"},
    {112, "StorageFull"},
    {120, "Unsupported"},
    {121, "TimedOut"},
    {123, "InvalidFilename"},
    {132, "NotSeekable"},
    {145, "DirectoryNotEmpty"},
    {161, "InvalidFilename"},
    {170, "ResourceBusy"},
    {183, "AlreadyExists"},
    {206, "InvalidFilename"},
    {223, "FileTooLarge"},
    {232, "BrokenPipe"},
    {258, "TimedOut"},
    {267, "NotADirectory"},
    {336, "IsADirectory"},
    {594, "TimedOut"},
    {995, "TimedOut"},
    {1053, "TimedOut"},
    {1121, "TimedOut"},
    {1131, "Deadlock"},
    {1142, "TooManyLinks"},
    {1231, "NetworkUnreachable"},
    {1232, "HostUnreachable"},
    {1295, "QuotaExceeded"},
    {1460, "TimedOut"},
    {1921, "FilesystemLoop"},
    {5910, "TimedOut"},
    {7012, "TimedOut"},
    {7040, "TimedOut"},
    {8014, "TimedOut"},
    {8226, "TimedOut"},
    {9705, "TimedOut"},
    {10013, "PermissionDenied"},
    {10022, "InvalidInput"},
    {10024, "TooManyOpenFiles"},
    {10035, "WouldBlock"},
    {10048, "AddrInUse"},
    {10049, "AddrNotAvailable"},
    {10050, "NetworkDown"},
    {10051, "NetworkUnreachable"},
    {10053, "ConnectionAborted"},
    {10054, "ConnectionReset"},
    {10057, "NotConnected"},
    {10058, "BrokenPipe"},
    {10060, "TimedOut"},
    {10061, "ConnectionRefused"},
    {10065, "HostUnreachable"},
    {10069, "QuotaExceeded"},
    {13805, "TimedOut"},
    {15402, "TimedOut"},
    {15403, "TimedOut"},
};

// An entry out of order stops the build instead of making some lookups miss. Equal codes pass this
// check, and the search would answer with the first of them.
static_assert(std::is_sorted(std::begin(kKinds), std::end(kKinds),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

}  // namespace

std::string_view windows_error_kind(int code) {
  const auto found = std::lower_bound(std::begin(kKinds), std::end(kKinds), code,
                                      [](const auto& entry, int wanted) { return entry.first < wanted; });
  // lower_bound gives the first entry not below the code, which need not be a match: 6 lands on
  // the entry for 8 and is "Uncategorized", while 5 is found. A code above the last entry gives
  // the end, which must be tested before it is read.
  return found != std::end(kKinds) && found->first == code ? found->second : "Uncategorized";
}

}  // namespace quarnel::platform
