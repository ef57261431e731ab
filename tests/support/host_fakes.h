#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app/host.h"

namespace quarnel::testing {

class FakeClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point steady_now() const override { return now; }
  std::int64_t unix_ms() const override { return 1'700'000'000'000; }
  void advance(std::chrono::nanoseconds step) { now += step; }
  std::chrono::steady_clock::time_point now{};
};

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
    return std::nullopt;
  }
  std::vector<SentEvent> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(sent, {});
  }
  std::mutex mutex;
  std::vector<SentEvent> sent;
};

// Runs window work inline: the tests call from the thread that plays the event loop.
class InlineMainThread final : public MainThread {
 public:
  void run_and_wait(const std::function<void()>& work) override { work(); }
  void post(std::function<void()> work) override { work(); }
};

class FakeWindows final : public WindowHost {
 public:
  bool exists(const std::string& label) const override {
    std::lock_guard lock(mutex);
    return open.count(label) > 0;
  }
  std::optional<std::string> close(const std::string& label) override { return record("close " + label); }
  std::optional<std::string> hide(const std::string& label) override { return record("hide " + label); }
  std::optional<std::string> set_skip_taskbar(const std::string& label, bool skip) override {
    return record("skip_taskbar " + label + (skip ? " on" : " off"));
  }
  void exit_application(int code) override { record("exit " + std::to_string(code)); }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(calls, {});
  }

  mutable std::mutex mutex;
  std::set<std::string> open{"main"};
  std::vector<std::string> calls;
  std::optional<std::string> close_failure;

 private:
  std::optional<std::string> record(std::string call) {
    std::lock_guard lock(mutex);
    const bool closing = call.rfind("close ", 0) == 0;
    calls.push_back(std::move(call));
    return closing ? close_failure : std::nullopt;
  }
};

class NoDialogs final : public Dialogs {
 public:
  std::optional<std::string> pick_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> open_file(const std::string&, const FileFilter&) override { return std::nullopt; }
  std::optional<std::string> save_file(const std::string&, const std::string&, const FileFilter&) override {
    return std::nullopt;
  }
};

class NoOpener final : public Opener {
 public:
  std::optional<std::string> open_url(const std::string&) override { return std::nullopt; }
  std::optional<std::string> show_in_folder(const std::string&) override { return std::nullopt; }
};

struct FakePorts {
  FakeClock clock;
  FakeEvents events;
  InlineMainThread main_thread;
  FakeWindows windows;
  NoDialogs dialogs;
  NoOpener opener;

  Host::Ports ports() { return {clock, events, main_thread, windows, dialogs, opener}; }
};

inline HostFolders test_folders() {
  return {"/tmp/quarnel-test/app", "/tmp/quarnel-test/local", "/tmp/quarnel-test/logs", "/tmp/quarnel-test/res"};
}

}  // namespace quarnel::testing
