// libFuzzer target: arbitrary bytes stored under a key of the preference-backed local storage,
// then read back as a small record. The read must never crash, hang or leak; text that reads as a
// record must survive a write and a second read unchanged.
//
// Build with clang and -DBVB_FUZZ=ON; run e.g.
//   ./fuzz_local_storage -max_len=65536 tools/fuzz/corpus/local_storage

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/IocContainer.h"
#include "common/Logging.h"
#include "common/PrefsLocalStorage.h"
#include "platform/Application.h"
#include "platform/Debug.h"

namespace {

struct Inner {
    bool on = false;
    double ratio = 0;
    friend bool operator==(const Inner&, const Inner&) = default;
};

struct Record {
    int level = 0;
    std::string name;
    std::vector<std::int64_t> times;
    std::optional<std::string> note;
    Inner inner;
    friend bool operator==(const Record&, const Record&) = default;
};

void to_json(nlohmann::json& j, const Inner& v) {
    j = nlohmann::json{{"on", v.on}, {"ratio", v.ratio}};
}
void from_json(const nlohmann::json& j, Inner& v) {
    j.at("on").get_to(v.on);
    j.at("ratio").get_to(v.ratio);
}
void to_json(nlohmann::json& j, const Record& v) {
    j = nlohmann::json{{"level", v.level},
                       {"name", v.name},
                       {"times", v.times},
                       {"note", nullptr},
                       {"inner", v.inner}};
    if (v.note) j["note"] = *v.note;
}
void from_json(const nlohmann::json& j, Record& v) {
    j.at("level").get_to(v.level);
    j.at("name").get_to(v.name);
    j.at("times").get_to(v.times);
    const auto& note = j.at("note");
    v.note = note.is_null() ? std::nullopt : std::optional(note.get<std::string>());
    j.at("inner").get_to(v.inner);
}

Tessik::Common::PrefsLocalStorage* storage = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace Tessik::Common;
    Engine::Debug::SetStderrEnabled(false);
    auto dir = std::filesystem::temp_directory_path() /
               ("bvb-fuzz-local-storage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Engine::Application::SetPersistentDataPath(dir);
    IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
    IocContainer::Build();
    IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
    storage = new PrefsLocalStorage;  // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    storage->SetString("fuzz", text).Result();
    std::optional<Record> record = storage->Get<Record>("fuzz").Result();
    if (!record) return 0;
    auto written = storage->Set("fuzz", *record);
    if (written.IsFaulted()) return 0;  // e.g. a name that is not UTF-8
    std::optional<Record> again = storage->Get<Record>("fuzz").Result();
    if (!again || !(*again == *record)) __builtin_trap();
    return 0;
}
