/*
 * Checks how a dispatcher turns a command name and JSON text into one answer. Several cases bind
 * an echo body to the whole command table, so the answer shows either what decoding produced or
 * the exact error text it stopped with. A request passes through name lookup, argument decoding
 * and then the body, and the cases pin that order by which failure is reported. The fixture waits
 * on a future, so one helper serves bodies that answer before invoke returns and bodies that
 * answer later from another thread. The threading case calls the dispatcher directly to see where
 * bodies run.
 */
#include "core/dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/app/state_registry.h"
#include "core/app/task_runtime.h"
#include "core/dispatch/command_signature.h"
#include "core/file_access/asset_scope.h"
#include "core/file_access/file_gate.h"
#include "support/host_fakes.h"
#include "support/time_scale.h"

namespace quarnel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Answers the decoded arguments back, each read with the accessor of its kind.
CommandBody echo_body(const CommandSignature& signature) {
  // The lambda keeps a reference to the signature, so the signature must outlive the binding; a
  // temporary would dangle by the time the body runs.
  return [&signature](const CommandContext&, const DecodedArgs& args) {
    json out = json::object();
    // The loop walks the signature and not the input, so an undeclared key never reaches the
    // output: {"absolutePath":"/m/a.mp3","extra":1} comes back without extra.
    for (const ArgSignature& arg : signature.args) {
      const std::string key(arg.key);
      switch (arg.kind) {
        case ArgKind::Text: out[key] = args.text(key); break;
        // An optional without a value is written as JSON null, which keeps it apart from a real
        // value: a missing force gives {"force":null}, while false stays false.
        case ArgKind::OptionalText: out[key] = args.optional_text(key) ? json(*args.optional_text(key)) : json(); break;
        case ArgKind::Boolean: out[key] = args.boolean(key); break;
        case ArgKind::OptionalBoolean:
          out[key] = args.optional_boolean(key) ? json(*args.optional_boolean(key)) : json();
          break;
        case ArgKind::TextList: out[key] = args.texts(key); break;
        // Records are reported by their count alone: two empty objects in items come back as 2.
        case ArgKind::RecordList: out[key] = args.records(key).size(); break;
      }
    }
    // A json object keeps its keys sorted, so expected texts follow alphabetical order: an input
    // of root, mode, items is echoed as items, mode, root.
    return Answer::json(out.dump());
  };
}

// GoogleTest builds a new fixture for each test, so a body bound in one test is gone in the next.
class DispatcherTest : public ::testing::Test {
 protected:
  // The dispatcher is built from services, and services from the members above it. This relies on
  // the declaration order of the members, which decides initialisation whatever the order of this
  // list.
  DispatcherTest()
      : services{fakes.clock, fakes.events, fakes.main_thread, fakes.windows, fakes.dialogs, fakes.opener,
                 fakes.http,  states,       runtime,           file_gate,     asset_scope,   testing::test_folders()},
        dispatcher(services) {}

  // The loop variable must stay a reference to the table's own entry: a copy would die at the end
  // of its iteration while the echo body still points at it.
  void bind_all_echo() {
    for (const auto& signature : command_table()) dispatcher.bind(signature.name, echo_body(signature));
  }

  // Invokes and waits for the answer; nullopt when the name is not a command.
  std::optional<Answer> call(std::string name, std::string args_json, bool bytes = false) {
    // The callback owns a share of the promise. If the wait below gives up first, a late answer
    // still has a live promise to fill, not a local of a function that has already ended.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    // A false return means the name was not found and becomes nullopt. A decoding error is an
    // ordinary answer with ok set to false, so tests can tell the two apart.
    if (!dispatcher.invoke({std::move(name), "main", std::move(args_json), bytes},
                           [promise](Answer answer) { promise->set_value(std::move(answer)); }))
      return std::nullopt;
    // The time limit turns a lost answer into a failed test instead of a hang, since GoogleTest
    // reports the exception.
    if (future.wait_for(testing::scaled(60s)) != std::future_status::ready) throw std::runtime_error("no answer");
    return future.get();
  }

  testing::FakePorts fakes;
  StateRegistry states;
  // Built from fakes.clock, so fakes must stay declared above it.
  FileGate file_gate{fakes.clock};
  AssetScope asset_scope;
  TaskRuntime runtime;
  HostServices services;
  // Declared last and therefore destroyed first, while the services and the runtime it was built
  // over still exist.
  Dispatcher dispatcher;
};

// The set drops repeats, so a name listed twice adds nothing to the 66. Adding a command, or
// moving one between Sync and another run kind, means changing these counts too.
TEST(CommandTable, HoldsSixtySixDistinctCommandsOfWhich27Sync) {
  std::set<std::string_view> names;
  int sync = 0;
  for (const auto& signature : command_table()) {
    names.insert(signature.name);
    if (signature.run == RunKind::Sync) ++sync;
    // Names hold 16 to 38 characters, both ends included; the streamed name tells which entry
    // broke the range.
    EXPECT_GE(signature.name.size(), 16u) << signature.name;
    EXPECT_LE(signature.name.size(), 38u) << signature.name;
  }
  EXPECT_EQ(names.size(), 66u);
  // The bridge status pings, so it runs off the event-loop thread.
  EXPECT_EQ(sync, 27);
}

// One request and the answer it must get. The arguments stay raw text, so a row can also hold
// broken JSON or nothing at all. The label becomes part of the test name, so it must be unique and
// use only letters, digits and underscores.
struct DecodeCase {
  const char* label;
  const char* command;
  std::string args;
  bool bytes;
  bool ok;
  std::string answer;  // the echoed JSON, or the exact error text
};

// Joining the fixture with the parameter interface gives each row its own dispatcher and its own
// bindings.
class DecodeTable : public DispatcherTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTable, AnswersTheExpectedText) {
  bind_all_echo();
  const DecodeCase& c = GetParam();
  auto answer = call(c.command, c.args, c.bytes);
  // Stops the test when the name is unknown, because the lines below read the optional.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->ok, c.ok);
  EXPECT_EQ(answer->text, c.answer);
}

// Shared openings of the expected errors. The first backticks hold the key at which decoding
// stopped; rows append the reason.
const std::string pin = "invalid args `enabled` for command `native_live_window_pin`: ";
const std::string check = "invalid args `absolutePath` for command `native_check_music_file`: ";
const std::string keys = "invalid args `keys` for command `native_artwork_cache_fingerprints`: ";

INSTANTIATE_TEST_SUITE_P(
    Dispatch, DecodeTable,
    ::testing::Values(
        DecodeCase{"missing_key", "native_check_music_file", "{}", false, false,
                   check + "command native_check_music_file missing required key absolutePath"},
        DecodeCase{"text", "native_check_music_file", R"({"absolutePath":"/m/a.mp3","extra":1})", false, true,
                   R"({"absolutePath":"/m/a.mp3"})"},
        DecodeCase{"null_required", "native_check_music_file", R"({"absolutePath":null})", false, false,
                   check + "invalid type: null, expected a string"},
        DecodeCase{"string_for_bool", "native_live_window_pin", R"({"enabled":"yes"})", false, false,
                   pin + "invalid type: string \"yes\", expected a boolean"},
        DecodeCase{"escaped_string", "native_live_window_pin", R"({"enabled":"a\"b\\c\n"})", false, false,
                   pin + R"(invalid type: string "a\"b\\c\n", expected a boolean)"},
        DecodeCase{"integer", "native_live_window_pin", R"({"enabled":5})", false, false,
                   pin + "invalid type: integer `5`, expected a boolean"},
        DecodeCase{"negative", "native_live_window_pin", R"({"enabled":-7})", false, false,
                   pin + "invalid type: integer `-7`, expected a boolean"},
        DecodeCase{"float", "native_live_window_pin", R"({"enabled":1.5})", false, false,
                   pin + "invalid type: floating point `1.5`, expected a boolean"},
        DecodeCase{"large_float", "native_live_window_pin", R"({"enabled":1e20})", false, false,
                   pin + "invalid type: floating point `100000000000000000000.0`, expected a boolean"},
        DecodeCase{"map", "native_live_window_pin", R"({"enabled":{}})", false, false,
                   pin + "invalid type: map, expected a boolean"},
        DecodeCase{"sequence", "native_live_window_pin", R"({"enabled":[true]})", false, false,
                   pin + "invalid type: sequence, expected a boolean"},
        DecodeCase{"bool_ok", "native_live_window_pin", R"({"enabled":true})", false, true, R"({"enabled":true})"},
        DecodeCase{"optional_absent", "native_scan_music_folder", "{}", false, true, R"({"force":null})"},
        DecodeCase{"optional_null", "native_scan_music_folder", R"({"force":null})", false, true, R"({"force":null})"},
        DecodeCase{"optional_value", "native_scan_music_folder", R"({"force":false})", false, true,
                   R"({"force":false})"},
        DecodeCase{"optional_wrong", "native_scan_music_folder", R"({"force":"x"})", false, false,
                   "invalid args `force` for command `native_scan_music_folder`: invalid type: string \"x\", "
                   "expected a boolean"},
        DecodeCase{"optional_text_wrong", "native_select_music_directory", R"({"title":true})", false, false,
                   "invalid args `title` for command `native_select_music_directory`: invalid type: boolean "
                   "`true`, expected a string"},
        DecodeCase{"first_key_first", "native_open_soundcloud", "{}", false, false,
                   "invalid args `artist` for command `native_open_soundcloud`: command native_open_soundcloud "
                   "missing required key artist"},
        DecodeCase{"first_failure_ends", "native_open_soundcloud", R"({"artist":1})", false, false,
                   "invalid args `artist` for command `native_open_soundcloud`: invalid type: integer `1`, "
                   "expected a string"},
        DecodeCase{"second_key", "native_companion_pin", R"({"label":"live-float"})", false, false,
                   "invalid args `enabled` for command `native_companion_pin`: command native_companion_pin "
                   "missing required key enabled"},
        DecodeCase{"list_not_array", "native_artwork_cache_fingerprints", R"({"keys":"a"})", false, false,
                   keys + "invalid type: string \"a\", expected a sequence"},
        DecodeCase{"list_element", "native_artwork_cache_fingerprints", R"({"keys":["a",2]})", false, false,
                   keys + "invalid type: integer `2`, expected a string"},
        DecodeCase{"list_ok", "native_artwork_cache_fingerprints", R"({"keys":["a","b"]})", false, true,
                   R"({"keys":["a","b"]})"},
        DecodeCase{"records", "native_organize_run", R"({"root":"/r","mode":"copy","items":[{},{}]})", false, true,
                   R"({"items":2,"mode":"copy","root":"/r"})"},
        DecodeCase{"non_object_array", "native_check_music_file", "[1,2]", false, false,
                   check + "invalid type: sequence, expected a map"},
        DecodeCase{"non_object_string", "native_check_music_file", R"("absolutePath")", false, false,
                   check + "invalid type: string \"absolutePath\", expected a map"},
        DecodeCase{"non_object_optional_only", "native_scan_music_folder", "42", false, false,
                   "invalid args `force` for command `native_scan_music_folder`: invalid type: integer `42`, "
                   "expected a map"},
        DecodeCase{"no_keys_number", "native_clear_music_folder", "42", false, false,
                   "invalid args `args` for command `native_clear_music_folder`: invalid type: integer `42`, "
                   "expected a map"},
        DecodeCase{"no_keys_null", "native_clear_music_folder", "null", false, false,
                   "invalid args `args` for command `native_clear_music_folder`: invalid type: null, expected a map"},
        DecodeCase{"no_keys_list", "native_get_music_folder", "[]", false, false,
                   "invalid args `args` for command `native_get_music_folder`: invalid type: sequence, expected a map"},
        DecodeCase{"no_keys_omitted", "native_clear_music_folder", "", false, true, "{}"},
        DecodeCase{"bytes_payload", "native_check_music_file", "", true, false,
                   check + "command native_check_music_file expected a value for key absolutePath but the IPC "
                           "call used a bytes payload"},
        DecodeCase{"bytes_payload_no_keys", "native_clear_music_folder", "", true, true, "{}"},
        DecodeCase{"malformed", "native_live_window_pin", "{\"enabled\":", false, false,
                   pin + "parse error at line 1, column 12: syntax error while parsing value - unexpected end of "
                         "input; expected '[', '{', or a "
                         "literal"}),
    [](const auto& test) { return std::string(test.param.label); });

// Lookup compares the whole name with its case: a capital letter, a missing last letter, the bare
// prefix and a trailing space each find nothing.
TEST_F(DispatcherTest, NamesMatchExactly) {
  bind_all_echo();
  for (const char* name : {"native_nope", "Native_clear_music_folder", "native_clear_music_folde", "native_",
                           "native_clear_music_folder "})
    EXPECT_FALSE(call(name, "{}").has_value()) << name;
  // Only the presence of an answer counts here. Commands that need a key answer {} with a decoding
  // error, which still proves that the name was found.
  for (const auto& signature : command_table())
    EXPECT_TRUE(call(std::string(signature.name), "{}").has_value()) << signature.name;
  EXPECT_EQ(command_not_found_text("native_nope"), "Command native_nope not found");
}

// Nothing is bound in this test. Arguments are decoded before the missing body is noticed, so
// native_check_music_file with {} names absolutePath instead of answering NOT_IMPLEMENTED.
TEST_F(DispatcherTest, UnboundCommandAnswersNotImplementedAfterDecoding) {
  EXPECT_EQ(call("native_update_check", "{}")->text, "NOT_IMPLEMENTED: native_update_check");
  auto bad = call("native_check_music_file", "{}");
  EXPECT_FALSE(bad->ok);
  EXPECT_EQ(bad->text, check + "command native_check_music_file missing required key absolutePath");
}

// An exception thrown by a body does not escape to the caller: its what() text becomes the answer
// text, with no prefix and ok set to false.
TEST_F(DispatcherTest, BodyFailureBecomesItsErrorText) {
  dispatcher.bind("native_clear_vexmora_cache", [](const CommandContext&, const DecodedArgs&) -> Answer {
    throw std::runtime_error("CACHE_SYMLINK_REFUSED");
  });
  auto answer = call("native_clear_vexmora_cache", "{}");
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->text, "CACHE_SYMLINK_REFUSED");
}

// Runs one sync, one async and one pool command and records the thread of each body. The last two
// block until the test releases them, so the check that neither has answered does not depend on
// timing.
TEST_F(DispatcherTest, SyncAnswersBeforeReturnAsyncAnswersLaterOffTheCallingThread) {
  std::promise<void> release;
  // Shared, because two bodies on different threads wait for the same release.
  std::shared_future<void> released = release.get_future().share();
  std::set<std::thread::id> body_threads;
  std::mutex body_mutex;
  auto blocking_body = [&](const CommandContext&, const DecodedArgs&) {
    {
      // The inner braces drop the lock before the wait. Held across it, the lock would keep the
      // other body from recording its thread until the release.
      std::lock_guard lock(body_mutex);
      body_threads.insert(std::this_thread::get_id());
    }
    released.wait();
    return Answer::null_value();
  };
  dispatcher.bind("native_close_cancelled", [&](const CommandContext&, const DecodedArgs&) {
    std::lock_guard lock(body_mutex);
    body_threads.insert(std::this_thread::get_id());
    return Answer::null_value();
  });
  dispatcher.bind("native_update_check", blocking_body);        // async
  dispatcher.bind("native_probe_music_folder", blocking_body);  // async+pool

  // A plain bool is enough, as this callback runs on the calling thread before invoke returns. The
  // counter further down is atomic because callbacks on two other threads raise it.
  bool sync_answered = false;
  ASSERT_TRUE(
      dispatcher.invoke({"native_close_cancelled", "main", "{}", false}, [&](Answer) { sync_answered = true; }));
  EXPECT_TRUE(sync_answered);
  EXPECT_TRUE(body_threads.count(std::this_thread::get_id()));

  std::promise<void> async_done, pool_done;
  std::atomic<int> answered{0};
  ASSERT_TRUE(dispatcher.invoke({"native_update_check", "main", "{}", false}, [&](Answer) {
    // Counted before the promise is set, so the count is already 2 once both futures are ready.
    ++answered;
    async_done.set_value();
  }));
  ASSERT_TRUE(dispatcher.invoke({"native_probe_music_folder", "main", "{}", false}, [&](Answer) {
    ++answered;
    pool_done.set_value();
  }));
  EXPECT_EQ(answered.load(), 0);  // both bodies are held until released
  // One release frees both bodies. It must come before the waits below, which would otherwise run
  // into their time limit.
  release.set_value();
  ASSERT_EQ(async_done.get_future().wait_for(testing::scaled(60s)), std::future_status::ready);
  ASSERT_EQ(pool_done.get_future().wait_for(testing::scaled(60s)), std::future_status::ready);
  EXPECT_EQ(answered.load(), 2);
  std::lock_guard lock(body_mutex);
  EXPECT_EQ(body_threads.size(), 3u);  // the caller, a worker and a pool thread
}

TEST_F(DispatcherTest, HugeArgumentsAnswerWithoutCrashing) {
  bind_all_echo();
  // 30 MiB is 31457280 characters; the echoed text must come back at that full length.
  const std::string path(30 * 1024 * 1024, 'a');
  auto text = call("native_check_music_file", json{{"absolutePath", path}}.dump());
  ASSERT_TRUE(text->ok);
  EXPECT_EQ(json::parse(text->text)["absolutePath"].get_ref<const std::string&>().size(), path.size());

  // Ten million levels of nesting are refused before parsing; a bracket inside a text does not count.
  const std::size_t depth = 10'000'000;
  // The first line holds five brackets and an escaped quote inside a string; counting those
  // brackets would move the refusal five columns to the left. On the second line "keys": fills
  // columns 1 to 7, so column 135 is the 128th bracket of the array. The line break also shows
  // that columns start again on a new line.
  std::string nested = R"({"a":"[[[\"[[",)"
                       "\n"
                       R"("keys":)" +
                       std::string(depth, '[') + std::string(depth, ']') + "}";
  auto deep = call("native_artwork_cache_fingerprints", nested);
  EXPECT_FALSE(deep->ok);
  EXPECT_EQ(deep->text, keys + "recursion limit exceeded at line 2 column 135");
  // Four levels, the outer brace included, pass the depth check. The element check then answers,
  // because the first element is a list where a text is expected.
  auto shallow = call("native_artwork_cache_fingerprints", R"({"keys":[[["a"]]]})");
  EXPECT_EQ(shallow->text, keys + "invalid type: sequence, expected a string");
}

}  // namespace
}  // namespace quarnel
