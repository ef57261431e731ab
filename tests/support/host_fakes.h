/*
 * Lets a test drive a Host with no real framework, network or clock: FakePorts owns one fake per
 * port and lends them to the host. The test sets the answers beforehand (scripted responses, a
 * refused window operation), sends a command through `call`, then reads what the fakes kept.
 * Window operations are logged by `record`, which also decides on a refusal before any state
 * changes. The event, window and HTTP fakes lock a mutex inside their calls, but their public
 * fields are bare, so a test touches those while no command is running.
 */
#pragma once

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app/host.h"
#include "core/config/app_config.h"
#include "core/ports/http.h"
#include "support/time_scale.h"

namespace quarnel::testing {

// Time stands still until the test moves it. `advance` shifts the steady time alone; `unix_ms`
// answers the same value however far the clock has gone. There is no lock, so advance it while no
// other thread reads it.
class FakeClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point steady_now() const override { return now; }
  std::int64_t unix_ms() const override { return 1'700'000'000'000; }
  void advance(std::chrono::nanoseconds step) { now += step; }
  std::chrono::steady_clock::time_point now{};
};

// The defaulted comparison covers all three fields, so a test can compare a whole list from
// `taken` with the list it expects, target included.
struct SentEvent {
  std::string event;
  std::string payload_json;
  std::optional<std::string> target;
  bool operator==(const SentEvent&) const = default;
};

class FakeEvents final : public EventSink {
 public:
  std::optional<std::string> emit(const std::string& event, const std::string& payload_json,
                                  const std::optional<std::string>& target) override {
    std::lock_guard lock(mutex);
    sent.push_back({event, payload_json, target});
    // Nothing returned means the event went out; this sink has no way to refuse one.
    return std::nullopt;
  }
  std::vector<SentEvent> taken() {
    std::lock_guard lock(mutex);
    // The exchange leaves an empty list behind, so a second call returns just the events sent
    // since the first.
    return std::exchange(sent, {});
  }
  std::mutex mutex;
  std::vector<SentEvent> sent;
};

// Runs window work inline: the tests call from the thread that plays the event loop.
class InlineMainThread final : public MainThread {
 public:
  void run_and_wait(const std::function<void()>& work) override { work(); }
  // Posted work has finished by the time `post` returns, unlike in a real event loop. Work that
  // takes a plain mutex its caller still holds would therefore deadlock here.
  void post(std::function<void()> work) override { work(); }
};

// Records every window operation as a line of text ("show live-float") and keeps
// the state a real framework would report; a test may make one operation refuse.
class FakeWindows final : public WindowHost {
 public:
  bool exists(const std::string& label) const override {
    std::lock_guard lock(mutex);
    return open.count(label) > 0;
  }
  // Closing and hiding are recorded and nothing more: `open` and the window's `visible` flag stay
  // as they were, so a test that needs the change makes it itself.
  std::optional<std::string> close(const std::string& label) override { return record("close " + label); }
  std::optional<std::string> hide(const std::string& label) override { return record("hide " + label); }
  std::optional<std::string> set_skip_taskbar(const std::string& label, bool skip) override {
    return record("skip_taskbar " + label + (skip ? " on" : " off"));
  }
  // The caller gets no answer, so a refusal set for "exit" is dropped; the line, such as "exit 0",
  // is recorded and the process runs on.
  void exit_application(int code) override { record("exit " + std::to_string(code)); }

  std::optional<std::string> create(const WindowDefinition& definition) override;
  std::optional<std::string> show(const std::string& label) override;
  std::optional<std::string> unminimize(const std::string& label) override;
  std::optional<std::string> minimise(const std::string& label) override;
  std::optional<std::string> focus(const std::string& label) override { return record("focus " + label); }
  std::optional<std::string> set_title(const std::string& label, const std::string& title) override {
    return record("title " + label + " " + title);
  }
  std::optional<std::string> set_always_on_top(const std::string& label, bool on) override;
  std::optional<std::string> raise_without_focus(const std::string& label) override { return record("raise " + label); }
  std::optional<std::string> set_logical_size(const std::string& label, int width, int height) override {
    return record("logical_size " + label + " " + std::to_string(width) + "x" + std::to_string(height));
  }
  std::optional<std::string> set_inner_size(const std::string& label, PhysicalSize size) override;
  std::optional<std::string> set_outer_position(const std::string& label, PhysicalPoint position) override;
  Result<WindowState> state(const std::string& label) const override;
  // The label is ignored: every window is on `current`, and an empty `current` is a successful
  // answer of no monitor, not a failure.
  Result<std::optional<Monitor>> current_monitor(const std::string&) const override { return current; }
  Result<std::vector<Monitor>> monitors() const override { return screens; }
  // The first entry of `screens` counts as primary, so a test chooses it by the order of the list.
  std::optional<Monitor> primary_monitor() const override {
    if (screens.empty()) return std::nullopt;
    return screens.front();
  }

  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(calls, {});
  }

  // Not recursive: `record` takes it and lets it go before returning, so no method may call
  // `record` while holding it.
  mutable std::mutex mutex;
  std::set<std::string> open{"main"};
  // Starts empty although "main" is open: `state("main")` fails until the test adds an entry or
  // one of the state-changing operations creates it.
  std::map<std::string, WindowState> states;
  std::vector<Monitor> screens{Monitor{"one", {0, 0}, {1920, 1080}, {0, 0}, {1920, 1040}, 1.0}};
  // Copied from `screens` once, at construction, so `screens` must stay declared above it. A test
  // that replaces `screens` later has to set `current` as well.
  std::optional<Monitor> current = screens.front();
  std::vector<std::string> calls;
  // The operation (first word of its record) that answers `failure`.
  std::string refused_operation;
  std::string failure = "refused";
  // Refuses every build without recording it.
  std::optional<std::string> create_failure;
  // Holds the definitions of the builds that succeeded, in order; a refused build appears at most
  // in `calls`.
  std::vector<WindowDefinition> created;

 private:
  std::optional<std::string> record(std::string call);
};

// Answers at once as a user who picks nothing and says no, so a command that asks can't hang a
// test.
class NoDialogs final : public Dialogs {
 public:
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> open_file(const std::string&, const FileFilter&) override { return std::nullopt; }
  std::optional<std::string> save_file(const std::string&, const std::string&, const FileFilter&,
                                       const std::string&) override {
    return std::nullopt;
  }
  bool ask_yes_no(const std::string&, const std::string&) override { return false; }
};

// Here an empty answer means success: each request is accepted, nothing is opened and nothing is
// kept.
class NoOpener final : public Opener {
 public:
  std::optional<std::string> open_url(const std::string&) override { return std::nullopt; }
  std::optional<std::string> show_in_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> open_folder(const std::string&) override { return std::nullopt; }
};

// Keeps the addresses it is asked to open and answers each with `failure`.
class UrlOpener final : public Opener {
 public:
  std::optional<std::string> open_url(const std::string& url) override {
    opened.push_back(url);
    return failure;
  }
  std::optional<std::string> show_in_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> open_folder(const std::string&) override { return std::nullopt; }
  std::vector<std::string> opened;
  // Unset by default, which reports success; the address is kept in `opened` either way.
  std::optional<std::string> failure;
};

// Answers requests from a script in order (an empty script answers a transport
// failure) and keeps what was asked with the clock's time it arrived.
class FakeHttp final : public Http {
 public:
  // One request as it arrived, with the options of the client that sent it, so a test can tell
  // clients apart although they share one list.
  struct Received {
    HttpClientOptions options;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::steady_clock::time_point at;
  };

  // The clock is borrowed and must outlive the requests. Without one, each arrival is stamped with
  // the zero time point, so set it before checking the gaps between requests.
  explicit FakeHttp(const Clock* clock = nullptr) : clock_(clock) {}
  void use_clock(const Clock& clock) { clock_ = &clock; }

  // Each client keeps a reference to this object, so they all draw on one script and must not
  // outlive it.
  Result<std::unique_ptr<HttpClient>> client(const HttpClientOptions& options) override {
    return std::unique_ptr<HttpClient>(std::make_unique<Client>(*this, options));
  }

  std::vector<Result<WebResponse>> script;
  std::vector<Received> received;
  // How downloads arrive: the pieces' size, and whether the answer declares its length.
  std::size_t piece_size = 4096;
  // When false, `on_length` is told that the length is unknown, as for an answer without a
  // declared length.
  bool declare_length = true;

 private:
  class Client final : public HttpClient {
   public:
    Client(FakeHttp& owner, HttpClientOptions options) : owner_(owner), options_(std::move(options)) {}
    Result<WebResponse> get(const WebRequest& request) override {
      // Held until the answer is returned, handlers included, so a handler that sends another
      // request through the same FakeHttp would deadlock.
      std::lock_guard lock(owner_.mutex_);
      // Kept before the script is looked at, so a request that gets no scripted answer still shows
      // up in `received`.
      owner_.received.push_back(
          {options_, request.url, request.headers,
           owner_.clock_ ? owner_.clock_->steady_now() : std::chrono::steady_clock::time_point{}});
      if (owner_.script.empty()) return failure("no answer scripted");
      auto next = std::move(owner_.script.front());
      // Each request uses up one entry, a scripted failure too; a retry therefore meets the next
      // entry.
      owner_.script.erase(owner_.script.begin());
      if (next && !request.keep_body) {
        // A download: the body goes to the handlers in pieces, as it would arrive.
        std::string body = std::move(next->body);
        // A moved-from string may still hold anything, so it is cleared to make sure that the
        // answer carries no body besides the pieces.
        next->body.clear();
        if (request.on_length &&
            !request.on_length(owner_.declare_length ? std::optional(body.size()) : std::nullopt)) {
          // The length handler refused, so no piece is delivered.
          next->stopped = true;
          return next;
        }
        // With 10000 bytes and the default size the pieces are 4096, 4096 and 1808 bytes. An empty
        // body gives no piece at all, and `piece_size` must be above zero for the offset to move
        // on.
        for (std::size_t at = 0; at < body.size() && request.on_chunk; at += owner_.piece_size) {
          if (!request.on_chunk(std::string_view(body).substr(at, owner_.piece_size))) {
            next->stopped = true;
            break;
          }
        }
        return next;
      }
      // The cap applies to kept bodies alone. A body of exactly `body_cap` bytes passes unmarked;
      // one byte more is cut to the cap and flagged.
      if (next && next->body.size() > request.body_cap) {
        next->body.resize(request.body_cap);
        next->body_over_cap = true;
      }
      return next;
    }

   private:
    FakeHttp& owner_;
    HttpClientOptions options_;
  };
  std::mutex mutex_;
  const Clock* clock_;
};

// Declare it before the Host that uses it, so that it is destroyed after it. `http` starts without
// a clock: call `http.use_clock(clock)` when arrival times matter.
struct FakePorts {
  FakeClock clock;
  FakeEvents events;
  InlineMainThread main_thread;
  FakeWindows windows;
  NoDialogs dialogs;
  NoOpener opener;
  FakeHttp http;
  Dialogs* dialogs_in_use = &dialogs;  // a test may put a scripted stand-in in place

  // `dialogs_in_use` is read at this moment, so a scripted replacement has to be in place before
  // the host is built.
  Host::Ports ports() { return {clock, events, main_thread, windows, *dialogs_in_use, opener, http}; }
};

// Invokes a command as the main window's page does and waits for its answer:
// the answer's text, after "error: " when it is an error.
inline std::string call(Host& host, const std::string& name, const std::string& args) {
  // Shared because the callback must be copyable and a promise is not. It also keeps the promise
  // alive for an answer that comes after the wait below has given up.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answer = promise->get_future();
  if (!host.dispatcher().invoke({name, "main", args, false}, [promise](Answer a) { promise->set_value(std::move(a)); }))
    return "not dispatched";
  if (answer.wait_for(scaled(std::chrono::minutes(1))) != std::future_status::ready) return "no answer";
  const Answer a = answer.get();
  return (a.ok ? "" : "error: ") + a.text;
}

// The folders are named but not created here.
inline HostFolders test_folders() {
  return {"/tmp/quarnel-test/app", "/tmp/quarnel-test/local", "/tmp/quarnel-test/logs", "/tmp/quarnel-test/res"};
}

inline std::string fake_size_text(PhysicalSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

inline std::optional<std::string> FakeWindows::record(std::string call) {
  std::lock_guard lock(mutex);
  // The added space makes the whole first word match: "show" refuses "show main" but would not
  // refuse "show_all main". This has to be worked out before `call` is moved into the list.
  const bool refused = !refused_operation.empty() && call.rfind(refused_operation + " ", 0) == 0;
  // A refused operation is recorded as well, so the test can see that it was tried.
  calls.push_back(std::move(call));
  if (refused) return failure;
  return std::nullopt;
}

inline std::optional<std::string> FakeWindows::create(const WindowDefinition& definition) {
  // Read without the mutex and ahead of `record`, so `calls` stays untouched.
  if (create_failure) return create_failure;
  if (auto refused =
          record("create " + definition.label + " " + definition.title + (definition.always_on_top ? " on_top" : "")))
    return refused;
  std::lock_guard lock(mutex);
  open.insert(definition.label);
  created.push_back(definition);
  // Building a label again overwrites the fields set below; its position and minimised flag stay
  // from before.
  WindowState& state = states[definition.label];
  state.inner_size = {static_cast<std::uint32_t>(definition.width), static_cast<std::uint32_t>(definition.height)};
  // The fake window has no frame, so both sizes start equal; `set_inner_size` later changes the
  // inner one alone.
  state.outer_size = state.inner_size;
  state.visible = definition.visible;
  state.always_on_top = definition.always_on_top;
  return std::nullopt;
}

inline std::optional<std::string> FakeWindows::show(const std::string& label) {
  if (auto refused = record("show " + label)) return refused;
  std::lock_guard lock(mutex);
  // Indexing adds a default state for an unknown label, so `state` can then succeed for a window
  // that `exists` denies. The other setters below do the same.
  states[label].visible = true;
  return std::nullopt;
}

inline std::optional<std::string> FakeWindows::unminimize(const std::string& label) {
  if (auto refused = record("unminimize " + label)) return refused;
  std::lock_guard lock(mutex);
  states[label].minimised = false;
  return std::nullopt;
}

inline std::optional<std::string> FakeWindows::minimise(const std::string& label) {
  if (auto refused = record("minimise " + label)) return refused;
  std::lock_guard lock(mutex);
  states[label].minimised = true;
  return std::nullopt;
}

inline std::optional<std::string> FakeWindows::set_always_on_top(const std::string& label, bool on) {
  if (auto refused = record("on_top " + label + (on ? " on" : " off"))) return refused;
  std::lock_guard lock(mutex);
  states[label].always_on_top = on;
  return std::nullopt;
}

inline std::optional<std::string> FakeWindows::set_inner_size(const std::string& label, PhysicalSize size) {
  if (auto refused = record("inner_size " + label + " " + fake_size_text(size))) return refused;
  std::lock_guard lock(mutex);
  states[label].inner_size = size;
  return std::nullopt;
}

inline std::optional<std::string> FakeWindows::set_outer_position(const std::string& label, PhysicalPoint position) {
  if (auto refused = record("move " + label + " " + std::to_string(position.x) + "," + std::to_string(position.y)))
    return refused;
  std::lock_guard lock(mutex);
  states[label].outer_position = position;
  return std::nullopt;
}

inline Result<WindowState> FakeWindows::state(const std::string& label) const {
  std::lock_guard lock(mutex);
  const auto found = states.find(label);
  // Qualified because the member string `failure` hides the function of that name inside this
  // class.
  if (found == states.end()) return quarnel::failure("window not found: " + label);
  return found->second;
}

}  // namespace quarnel::testing
