#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/dispatch/answer.h"
#include "core/dispatch/decoded_args.h"

namespace quarnel {

struct HostServices;

// The bridge's answer for a name that is not a command.
std::string command_not_found_text(std::string_view name);

// One call as the page bridge delivers it. `args_json` is the raw argument
// text from the page; `bytes_payload` marks a call whose arguments came as bytes.
struct CommandCall {
  std::string name;
  std::string window_label;
  std::string args_json;
  bool bytes_payload = false;
};

struct CommandContext {
  std::string window_label;
  HostServices& services;
};

using CommandBody = std::function<Answer(const CommandContext&, const DecodedArgs&)>;
// Called exactly once per accepted call, from any thread.
using Resolver = std::function<void(Answer)>;
// A body that hands its work elsewhere and answers through the resolver later.
using DeferredBody = std::function<void(const CommandContext&, const DecodedArgs&, Resolver)>;

class Dispatcher {
 public:
  explicit Dispatcher(HostServices& services);

  // Gives a command its body; a command with no body answers "NOT_IMPLEMENTED: {name}".
  void bind(std::string_view name, CommandBody body);
  // For a sync command whose work may wait on locks or write large files: the
  // arguments are decoded at once, the body runs on the blocking pool and answers later.
  // An async command bound here decodes in its task, then runs on the pool.
  void bind_on_pool(std::string_view name, CommandBody body);
  // For an async command whose work waits long on the outside (network): its task
  // decodes and calls the body, which hands the work to threads of its own, so
  // that the wait holds neither a runtime worker nor the blocking pool.
  void bind_deferred(std::string_view name, DeferredBody body);

  // False when the name is not a command (the bridge then answers
  // "Command {name} not found"); otherwise `resolve` is called once, now for
  // sync commands and later for async ones.
  bool invoke(CommandCall call, Resolver resolve);

 private:
  struct Impl;
  HostServices& services_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace quarnel
