#include "core/dispatch/dispatcher.h"

#include <exception>
#include <unordered_map>

#include "core/app/host_services.h"
#include "core/app/task_runtime.h"
#include "core/dispatch/arg_decoding.h"
#include "core/dispatch/command_spec.h"

namespace quarnel {

std::string command_not_found_text(std::string_view name) {
  std::string out = "Command ";
  out.append(name).append(" not found");
  return out;
}

struct Dispatcher::Impl {
  std::unordered_map<std::string_view, const CommandSpec*> specs;
  std::unordered_map<std::string_view, CommandBody> bodies;  // bound at assembly, read-only afterwards

  Answer run_body(const CommandSpec& spec, const CommandContext& context, const DecodedArgs& args) const {
    auto body = bodies.find(spec.name);
    if (body == bodies.end()) return Answer::error("NOT_IMPLEMENTED: " + std::string(spec.name));
    try {
      return body->second(context, args);
    } catch (const std::exception& error) {
      return Answer::error(error.what());
    }
  }

  Answer decode_and_run(const CommandSpec& spec, const CommandCall& call, HostServices& services) const {
    DecodedArgs args;
    if (auto failure = decode_args(spec, call.args_json, call.bytes_payload, args)) return Answer::error(*failure);
    return run_body(spec, CommandContext{call.window_label, services}, args);
  }
};

Dispatcher::Dispatcher(HostServices& services) : services_(services), impl_(std::make_shared<Impl>()) {
  for (const CommandSpec& spec : command_table()) impl_->specs.emplace(spec.name, &spec);
}

void Dispatcher::bind(std::string_view name, CommandBody body) {
  auto spec = impl_->specs.find(name);
  if (spec == impl_->specs.end()) throw std::logic_error("binding an unknown command: " + std::string(name));
  impl_->bodies[spec->second->name] = std::move(body);
}

bool Dispatcher::invoke(CommandCall call, Resolver resolve) {
  auto found = impl_->specs.find(call.name);
  if (found == impl_->specs.end()) return false;
  const CommandSpec& spec = *found->second;
  HostServices& services = services_;

  switch (spec.run) {
    case RunKind::Sync:
      resolve(impl_->decode_and_run(spec, call, services));
      break;
    case RunKind::Async:
      services.runtime.spawn([impl = impl_, &spec, &services, call = std::move(call), resolve = std::move(resolve)] {
        resolve(impl->decode_and_run(spec, call, services));
      });
      break;
    case RunKind::AsyncPool:
      // The task decodes, then hands the body to the blocking pool.
      services.runtime.spawn([impl = impl_, &spec, &services, call = std::move(call), resolve = std::move(resolve)] {
        auto args = std::make_shared<DecodedArgs>();
        if (auto failure = decode_args(spec, call.args_json, call.bytes_payload, *args)) {
          resolve(Answer::error(*failure));
          return;
        }
        services.runtime.spawn_blocking([impl, &spec, &services, args, label = call.window_label, resolve] {
          resolve(impl->run_body(spec, CommandContext{label, services}, *args));
        });
      });
      break;
  }
  return true;
}

}  // namespace quarnel
