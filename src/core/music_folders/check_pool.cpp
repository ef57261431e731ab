#include "core/music_folders/check_pool.h"

#include <condition_variable>
#include <deque>
#include <limits>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "core/file_access/gated_operations.h"
#include "core/music_folders/scan_progress.h"
#include "core/paths/path_text.h"
#include "core/records/json_writer.h"
#include "platform/error_mode.h"
#include "platform/thread_name.h"

namespace quarnel {

namespace {

constexpr std::size_t kWorkers = 8;
constexpr std::size_t kQueueSlots = 32;
constexpr std::size_t kRegistryLimit = 32;
constexpr std::size_t kInFlightLimit = 32;
constexpr auto kQuietLimit = std::chrono::seconds(1);
constexpr auto kBatchLimit = std::chrono::seconds(5);

// A folder's texts, made once per batch and shared by its jobs.
struct CheckFolder {
  explicit CheckFolder(const std::filesystem::path& folder)
      : path(folder), text(path_to_string(folder)), key_prefix(file_gate_key(text) + '\0') {}
  std::filesystem::path path;
  std::string text;
  std::string key_prefix;
};

struct CheckJob {
  std::shared_ptr<const CheckFolder> folder;
  FileGate* gate = nullptr;
  std::shared_ptr<FileCheck> check;
};

CheckResult check_in(FileGate& gate, const CheckFolder& folder, const std::filesystem::path& file);

// The process's check workers, their queue, the registry of checks in flight and
// the completion counter. Created on first use and never torn down: abandoned checks
// may still be running when everything else has gone.
class CheckPool {
 public:
  static CheckPool& instance() {
    static CheckPool* const pool = new CheckPool();
    return *pool;
  }

  bool offer(CheckJob job) {
    bool wake = false;
    {
      std::lock_guard lock(queue_mutex_);
      if (queue_.size() >= kQueueSlots) return false;
      queue_.push_back(std::move(job));
      wake = idle_workers_ > 0;
    }
    // Busy workers take the job when they finish theirs: no wake-up needed.
    if (wake) queue_ready_.notify_one();
    return true;
  }

  void count_completion() {
    bool wake = false;
    {
      std::lock_guard lock(counter_mutex);
      ++completed;
      wake = counter_waiters > 0;
    }
    if (wake) counter_changed.notify_all();
  }

  std::mutex registry_mutex;
  std::unordered_map<std::string, std::shared_ptr<FileCheck>> registry;

  std::mutex counter_mutex;
  std::condition_variable counter_changed;
  std::uint64_t completed = 0;
  std::size_t counter_waiters = 0;  // batches waiting on counter_changed

  std::mutex notifier_mutex;
  std::shared_ptr<const std::function<void(const std::string&)>> notifier;

 private:
  CheckPool() {
    for (std::size_t number = 0; number < kWorkers; ++number) {
      try {
        std::thread(&CheckPool::serve, this, number).detach();
      } catch (const std::system_error&) {
        // The others serve; fewer workers only slow the checks down.
      }
    }
  }

  void serve(std::size_t number) {
    std::string name = "vm-music-check-" + std::to_string(number);
    if (name.size() > platform::thread_name_limit()) name = "vm-music-chk-" + std::to_string(number);
    (void)platform::set_current_thread_name(name);  // an unnamed worker works all the same
    const platform::QuietMediaErrors quiet;         // for the thread's whole life
    for (;;) {
      CheckJob job;
      {
        std::unique_lock lock(queue_mutex_);
        ++idle_workers_;
        queue_ready_.wait(lock, [&] { return !queue_.empty(); });
        --idle_workers_;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      run(job);
    }
  }

  void run(const CheckJob& job) {
    CheckResult result = check_in(*job.gate, *job.folder, job.check->file);
    {
      std::lock_guard lock(job.check->mutex);
      job.check->result = std::move(result);
    }
    count_completion();
    if (job.check->abandoned.exchange(false)) notify_checks_ready(job.folder->path);
  }

  std::mutex queue_mutex_;
  std::condition_variable queue_ready_;
  std::deque<CheckJob> queue_;
  std::size_t idle_workers_ = 0;
};

bool has_result(FileCheck& check) {
  std::lock_guard lock(check.mutex);
  return check.result.has_value();
}

void apply(ScanReport& report, CheckResult&& result) {
  ++report.completed_checks;
  switch (result.kind) {
    case CheckResult::Kind::Entry: report.files.push_back(std::move(result.entry)); break;
    case CheckResult::Kind::Excluded: ++report.excluded_directories; break;
    case CheckResult::Kind::Unreadable: ++report.unreadable; break;
    case CheckResult::Kind::Skipped: break;
  }
}

std::uint64_t modified_ms_of(std::int64_t modified_ms) {
  return modified_ms < 0 ? 0 : static_cast<std::uint64_t>(modified_ms);
}

}  // namespace

void set_checks_ready_notifier(std::function<void(const std::string& root)> notifier) {
  auto& pool = CheckPool::instance();
  auto shared = std::make_shared<const std::function<void(const std::string&)>>(std::move(notifier));
  std::lock_guard lock(pool.notifier_mutex);
  pool.notifier = std::move(shared);
}

void set_checks_ready_notifier(EventSink& events) {
  set_checks_ready_notifier([&events](const std::string& root) {
    records::JsonWriter payload;
    payload.begin_object().key("root").string(root).end_object();
    (void)events.emit(kChecksReadyEvent, payload.take());
  });
}

void notify_checks_ready(const std::filesystem::path& folder) {
  auto& pool = CheckPool::instance();
  std::shared_ptr<const std::function<void(const std::string&)>> notifier;
  {
    std::lock_guard lock(pool.notifier_mutex);
    notifier = pool.notifier;
  }
  if (notifier && *notifier) (*notifier)(path_to_string(folder));
}

namespace {

std::shared_ptr<FileCheck> schedule_check(const std::shared_ptr<const CheckFolder>& folder,
                                          const std::filesystem::path& file, FileGate& gate) {
  auto& pool = CheckPool::instance();
  std::string key = folder->key_prefix + file_gate_key(path_to_string(file));
  std::lock_guard lock(pool.registry_mutex);
  if (auto found = pool.registry.find(key); found != pool.registry.end()) return found->second;
  if (pool.registry.size() >= kRegistryLimit) {
    std::erase_if(pool.registry, [](const auto& entry) { return has_result(*entry.second); });
    if (pool.registry.size() >= kRegistryLimit) return nullptr;
  }
  auto check = std::make_shared<FileCheck>();
  check->key = key;
  check->file = file;
  pool.registry.emplace(std::move(key), check);
  if (!pool.offer({folder, &gate, check})) {
    pool.registry.erase(check->key);
    return nullptr;
  }
  return check;
}

CheckResult check_in(FileGate& gate, const CheckFolder& folder, const std::filesystem::path& file) {
  auto canonical = gated_canonical(gate, file, gate_op::canonicalize_file, true);
  if (!canonical) return {CheckResult::Kind::Unreadable, {}};
  std::string canonical_text = path_to_string(*canonical);
  if (!lies_at_or_below(canonical_text, folder.text)) return {CheckResult::Kind::Skipped, {}};
  if (is_system_directory_path(canonical_text)) return {CheckResult::Kind::Excluded, {}};
  auto metadata = gated_open_metadata(gate, *canonical, gate_op::open_audio);
  if (!metadata) return {CheckResult::Kind::Unreadable, {}};
  auto relative = relative_text_below(path_to_string(file), folder.text);
  if (!relative) return {CheckResult::Kind::Skipped, {}};
  return {CheckResult::Kind::Entry, MusicEntry{std::move(canonical_text), std::move(*relative), metadata->size,
                                               modified_ms_of(metadata->modified_ms)}};
}

}  // namespace

std::shared_ptr<FileCheck> schedule_file_check(const std::filesystem::path& folder, const std::filesystem::path& file,
                                               FileGate& gate) {
  return schedule_check(std::make_shared<const CheckFolder>(folder), file, gate);
}

std::optional<CheckResult> take_check_result(FileCheck& check) {
  std::optional<CheckResult> result;
  {
    std::lock_guard lock(check.mutex);
    if (!check.result) return std::nullopt;
    result = check.result;
  }
  auto& pool = CheckPool::instance();
  std::lock_guard lock(pool.registry_mutex);
  // Only this check's own entry: a pruned key may already hold a newer check.
  if (auto found = pool.registry.find(check.key); found != pool.registry.end() && found->second.get() == &check)
    pool.registry.erase(found);
  return result;
}

std::uint64_t completed_check_count() {
  auto& pool = CheckPool::instance();
  std::lock_guard lock(pool.counter_mutex);
  return pool.completed;
}

void wait_for_check_progress(std::uint64_t seen) {
  auto& pool = CheckPool::instance();
  std::unique_lock lock(pool.counter_mutex);
  ++pool.counter_waiters;
  pool.counter_changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return pool.completed != seen; });
  --pool.counter_waiters;
}

CheckResult check_music_file(FileGate& gate, const std::filesystem::path& folder, const std::filesystem::path& file) {
  return check_in(gate, CheckFolder(folder), file);
}

std::vector<std::filesystem::path> run_check_batch(const std::filesystem::path& folder,
                                                   const std::vector<std::filesystem::path>& candidates, FileGate& gate,
                                                   ScanReport& report, const std::function<void()>& progress) {
  using SteadyClock = std::chrono::steady_clock;
  const auto shared_folder = std::make_shared<const CheckFolder>(folder);
  const auto started = SteadyClock::now();
  auto last_completion = started;
  auto last_progress = started;
  std::vector<std::shared_ptr<FileCheck>> in_flight;
  std::size_t next = 0;
  std::optional<std::size_t> held;

  for (;;) {
    const std::uint64_t seen = completed_check_count();
    bool harvested = false;
    for (std::size_t i = 0; i < in_flight.size();) {
      if (auto result = take_check_result(*in_flight[i])) {
        apply(report, std::move(*result));
        in_flight[i] = std::move(in_flight.back());
        in_flight.pop_back();
        harvested = true;
      } else {
        ++i;
      }
    }
    if (progress && progress_due(last_progress)) progress();
    if (harvested) last_completion = SteadyClock::now();

    while (in_flight.size() < kInFlightLimit) {
      std::size_t candidate;
      if (held) candidate = *held;
      else if (next < candidates.size()) candidate = next++;
      else break;
      held.reset();
      auto check = schedule_check(shared_folder, candidates[candidate], gate);
      if (!check) {
        held = candidate;
        break;
      }
      in_flight.push_back(std::move(check));
    }

    if (!held && next == candidates.size() && in_flight.empty()) return {};
    const auto now = SteadyClock::now();
    if (now - last_completion >= kQuietLimit || now - started >= kBatchLimit) break;
    wait_for_check_progress(seen);
  }

  for (const auto& check : in_flight) {
    check->abandoned.store(true);
    // A result that arrived meanwhile: its worker has already looked at the flag.
    if (has_result(*check) && check->abandoned.exchange(false)) notify_checks_ready(folder);
  }
  std::vector<std::filesystem::path> pending;
  pending.reserve(candidates.size() - next + (held ? 1 : 0) + in_flight.size());
  if (held) pending.push_back(candidates[*held]);
  pending.insert(pending.end(), candidates.begin() + static_cast<std::ptrdiff_t>(next), candidates.end());
  for (const auto& check : in_flight) pending.push_back(check->file);
  return pending;
}

std::vector<std::string> waiting_paths_of(const std::vector<std::filesystem::path>& pending) {
  std::vector<std::string> waiting;
  for (std::size_t i = 0; i < pending.size() && i < 20; ++i) waiting.push_back(path_to_string(pending[i]));
  return waiting;
}

void resume_music_checks(const std::filesystem::path& folder, ScanReport& report, FileGate& gate, EventSink* events,
                         std::chrono::steady_clock::time_point start) {
  const auto candidates = std::exchange(report.pending_paths, {});
  auto progress = [&] {
    report.elapsed_ms = milliseconds_since(start);
    if (events) emit_scan_progress(*events, report, true);
  };
  report.pending_paths = run_check_batch(folder, candidates, gate, report, progress);
  report.pending_checks = report.pending_paths.size();
  report.waiting_paths = waiting_paths_of(report.pending_paths);
  report.elapsed_ms = milliseconds_since(start);
  report.errors = issues_below(gate.snapshot().issues, report.root);
  if (events) emit_scan_progress(*events, report, true);
}

void remove_pending_path(std::vector<std::filesystem::path>& pending, const std::filesystem::path& folder,
                         std::string_view relative, PathRules rules) {
  const std::string folder_text = path_to_string(folder);
  std::erase_if(pending, [&](const std::filesystem::path& path) {
    auto below = relative_text_below(path_to_string(path), folder_text, rules);
    return below && file_gate_key(std::move(*below), rules) == relative;
  });
}

}  // namespace quarnel
