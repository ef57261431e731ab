/*
 * Routes a call by name to its bound body and sees that the body runs on the right thread. The
 * constructor indexes the command table, the bind functions fill the maps, and invoke then decodes
 * the arguments and answers through the resolver. Binding has to be finished before calls arrive,
 * because tasks read the same maps without a lock. Decoding failures and standard exceptions from
 * bodies become error answers, so the page still hears back.
 */
#include "core/dispatch/dispatcher.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "core/app/host_services.h"
#include "core/app/task_runtime.h"
#include "core/dispatch/arg_decoding.h"
#include "core/dispatch/command_signature.h"

namespace quarnel {

std::string command_not_found_text(std::string_view name) {
  std::string out = "Command ";
  out.append(name).append(" not found");
  return out;
}

// Held by shared_ptr and captured by each queued task, so the maps outlive the Dispatcher if a
// task is still waiting. The map keys are views of names in the command table, not of strings that
// callers pass in.
struct Dispatcher::Impl {
  std::unordered_map<std::string_view, const CommandSignature*> signatures;
  std::unordered_map<std::string_view, CommandBody> bodies;     // bound at assembly, read-only afterwards
  std::unordered_set<std::string_view> pooled_sync;             // sync and async commands whose bodies run on the pool
  std::unordered_map<std::string_view, DeferredBody> deferred;  // async commands that answer later

  // The catch turns a standard exception into an answer, which lets the caller resolve the call in
  // the usual way; an exception of another type passes through.
  Answer run_body(const CommandSignature& signature, const CommandContext& context, const DecodedArgs& args) const {
    auto body = bodies.find(signature.name);
    if (body == bodies.end()) return Answer::error("NOT_IMPLEMENTED: " + std::string(signature.name));
    try {
      return body->second(context, args);
    } catch (const std::exception& error) {
      return Answer::error(error.what());
    }
  }

  // The signature can be captured by reference because it lives in the static table. The services
  // are captured by reference too, so they must outlive the queued work. The label and arguments
  // belong to the task, since invoke may have returned before it runs.
  static void run_on_pool(std::shared_ptr<const Impl> impl, const CommandSignature& signature, HostServices& services,
                          std::shared_ptr<DecodedArgs> args, std::string label, Resolver resolve) {
    services.runtime.spawn_blocking([impl = std::move(impl), &signature, &services, args = std::move(args),
                                     label = std::move(label), resolve = std::move(resolve)] {
      resolve(impl->run_body(signature, CommandContext{label, services}, *args));
    });
  }

  Answer decode_and_run(const CommandSignature& signature, const CommandCall& call, HostServices& services) const {
    DecodedArgs args;
    if (auto failure = decode_args(signature, call.args_json, call.bytes_payload, args)) return Answer::error(*failure);
    return run_body(signature, CommandContext{call.window_label, services}, args);
  }
};

Dispatcher::Dispatcher(HostServices& services) : services_(services), impl_(std::make_shared<Impl>()) {
  for (const CommandSignature& signature : command_table()) impl_->signatures.emplace(signature.name, &signature);
}

// The stored key is the table's own name, because the caller's view may point to a string that
// goes away. Binding a name again replaces its body.
void Dispatcher::bind(std::string_view name, CommandBody body) {
  auto signature = impl_->signatures.find(name);
  if (signature == impl_->signatures.end()) throw std::logic_error("binding an unknown command: " + std::string(name));
  impl_->bodies[signature->second->name] = std::move(body);
}

// Deferred bodies are looked up in the Async branch of invoke and nowhere else, so another run
// kind is refused here instead of being ignored later. For a name that also has an ordinary body,
// the deferred one wins.
void Dispatcher::bind_deferred(std::string_view name, DeferredBody body) {
  auto signature = impl_->signatures.find(name);
  if (signature == impl_->signatures.end() || signature->second->run != RunKind::Async)
    throw std::logic_error("deferring a command that is not async: " + std::string(name));
  impl_->deferred[signature->second->name] = std::move(body);
}

// bind comes first because it throws for an unknown name, which is why the at() below finds its
// entry.
void Dispatcher::bind_on_pool(std::string_view name, CommandBody body) {
  bind(name, std::move(body));
  impl_->pooled_sync.insert(impl_->signatures.at(name)->name);
}

// A false return leaves the resolver uncalled, and the caller then has to answer. After true, the
// answer may already have been given, or may come later from another thread.
bool Dispatcher::invoke(CommandCall call, Resolver resolve) {
  auto found = impl_->signatures.find(call.name);
  if (found == impl_->signatures.end()) return false;
  const CommandSignature& signature = *found->second;
  HostServices& services = services_;

  switch (signature.run) {
    case RunKind::Sync: {
      if (!impl_->pooled_sync.contains(signature.name)) {
        resolve(impl_->decode_and_run(signature, call, services));
        break;
      }
      // Decoding stays on the calling thread, so bad arguments are answered before invoke returns;
      // the body alone goes to the pool. The arguments are shared so that they survive this scope.
      auto args = std::make_shared<DecodedArgs>();
      if (auto failure = decode_args(signature, call.args_json, call.bytes_payload, *args)) {
        resolve(Answer::error(*failure));
        break;
      }
      Impl::run_on_pool(impl_, signature, services, std::move(args), call.window_label, std::move(resolve));
      break;
    }
    case RunKind::Async:
      // Checked before the pool set, so a deferred body takes precedence over bind_on_pool.
      if (auto deferred = impl_->deferred.find(signature.name); deferred != impl_->deferred.end()) {
        services.runtime.spawn([impl = impl_, &body = deferred->second, &signature, &services, call = std::move(call),
                                resolve = std::move(resolve)] {
          DecodedArgs args;
          if (auto failure = decode_args(signature, call.args_json, call.bytes_payload, args)) {
            resolve(Answer::error(*failure));
            return;
          }
          try {
            // The context and arguments end with this task, so the body must copy what its later
            // work needs. It must not throw once it has answered or handed off the resolver,
            // because the catch below would answer a second time.
            body(CommandContext{call.window_label, services}, args, resolve);
          } catch (const std::exception& error) {
            resolve(Answer::error(error.what()));
          }
        });
        break;
      }
      if (!impl_->pooled_sync.contains(signature.name)) {
        services.runtime.spawn(
            [impl = impl_, &signature, &services, call = std::move(call), resolve = std::move(resolve)] {
              resolve(impl->decode_and_run(signature, call, services));
            });
        break;
      }
      // An async body bound on the pool leaves the task's thread for its file work.
      [[fallthrough]];
    case RunKind::AsyncPool:
      // The task decodes, then hands the body to the blocking pool.
      services.runtime.spawn(
          [impl = impl_, &signature, &services, call = std::move(call), resolve = std::move(resolve)] {
            auto args = std::make_shared<DecodedArgs>();
            if (auto failure = decode_args(signature, call.args_json, call.bytes_payload, *args)) {
              resolve(Answer::error(*failure));
              return;
            }
            // The resolver is a const capture here, so it is copied into the pool task, while the
            // arguments are local and can be moved.
            Impl::run_on_pool(impl, signature, services, std::move(args), call.window_label, resolve);
          });
      break;
  }
  return true;
}

}  // namespace quarnel
