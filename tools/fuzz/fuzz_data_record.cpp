// libFuzzer target for loading a saved data record. The first input byte picks how the rest
// reaches DataBase::LoadData as the record's file content:
//   0: as it is, with encryption on (the decryption-failure path, then the JSON reader);
//   1: AES-encrypted and Base64-encoded with the key first (the JSON reader behind decryption);
//   2: as it is, with encryption off.
// After every load, the record's save text must parse and read back to the same text.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "framework/Data/DataBase.h"
#include "framework/Data/DataFields.h"
#include "framework/Data/DataSettings.h"
#include "framework/Data/SecurityUtils.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"

namespace {

namespace fs = std::filesystem;
using OFramework::DataBase;
using OFramework::DataFields;

constexpr const char* kKey = "0123456789abcdef";

enum class Shape { Square = 0, Circle = 1 };

struct Point {
    float x = 0;
    float y = 0;
    void Fields(DataFields& f) { f("x", x)("y", y); }
};

struct Block {
    int hp = 1;
    Shape shape = Shape::Square;
    Point position;
    std::vector<Point> path;
    void Fields(DataFields& f) { f("hp", hp)("shape", shape)("position", position)("path", path); }
};

class FuzzRecord : public DataBase {
public:
    static constexpr std::string_view TypeName = "Fuzz.FuzzRecord";
    FuzzRecord() : DataBase(TypeName) {}

    int level = 1;
    std::int64_t stamp = 0;
    std::uint32_t coins = 0;
    double precise = 0;
    bool isMute = false;
    std::string name = "player";
    std::vector<int> graphs;
    std::vector<bool> flags;
    std::vector<std::string> tags;
    std::vector<std::vector<int>> grid;
    std::vector<Block> blocks;
    Block current;

    void Fields(DataFields& f) override {
        f("level", level)("stamp", stamp)("coins", coins)("precise", precise)("isMute", isMute);
        f("name", name)("graphs", graphs)("flags", flags)("tags", tags)("grid", grid);
        f("blocks", blocks)("current", current);
    }
};

struct Setup {
    fs::path dir = fs::temp_directory_path() / ("bvb-fuzz-data-" + std::to_string(::getpid()));
    std::shared_ptr<OFramework::DataSettings> crypted = Make(true);
    std::shared_ptr<OFramework::DataSettings> plain = Make(false);

    Setup() {
        Engine::Debug::SetStderrEnabled(false);
        Engine::Application::SetPersistentDataPath(dir);
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static std::shared_ptr<OFramework::DataSettings> Make(bool isCrypted) {
        auto s = std::make_shared<OFramework::DataSettings>();
        s->isAesCrypted = isCrypted;
        s->aesCryptKey = kKey;
        return s;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static Setup setup;
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (mode == 1) content = OFramework::SecurityUtils::AesEncrypt(content, kKey);
    DataBase::SetSettings(mode == 2 ? setup.plain : setup.crypted);

    FuzzRecord record;
    Engine::FileUtil::CreateDirectory(record.DirectoryPath());
    Engine::FileUtil::WriteFile(record.FilePath(), content);
    record.LoadData();

    const std::string text = record.ToJsonText();
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded()) std::abort();
    FuzzRecord again;
    if (DataFields::Read(json, again, "again") != 0) std::abort();
    if (again.ToJsonText() != text) std::abort();
    return 0;
}
