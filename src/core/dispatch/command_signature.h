#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace quarnel {

enum class ArgKind { Text, OptionalText, Boolean, OptionalBoolean, TextList, RecordList };

// Sync runs on the event-loop thread; Async on the runtime's workers; AsyncPool
// moves the body to the blocking pool.
enum class RunKind { Sync, Async, AsyncPool };

struct ArgSignature {
  std::string_view key;
  ArgKind kind;
};

struct CommandSignature {
  std::string_view name;
  std::vector<ArgSignature> args;  // in decoding order
  RunKind run;
};

// The sixty-five commands, in table order.
std::span<const CommandSignature> command_table();

}  // namespace quarnel
