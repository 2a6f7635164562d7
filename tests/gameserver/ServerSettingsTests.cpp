// Where the client's settings come from (the record, the environment, the command line), and
// that neither the server's address nor the salt reaches a message.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Orrin.h"
#include "gameserver/ServerManager.h"
#include "platform/Runtime.h"
#include "support/TestSupport.h"

namespace {

using Marrowby::Server::ServerManager;
using Marrowby::Server::ServerSettings;

// Command-line values are kept in static state, so they are cleared on both sides of each test.
// Otherwise one test's address would override the next test's record.
class ServerSettingsTest : public TestSupport::TempAssetsTest {
protected:
    void SetUp() override {
        TempAssetsTest::SetUp();
        ServerSettings::ResetArguments();
    }
    void TearDown() override {
        ServerSettings::ResetArguments();
        TempAssetsTest::TearDown();
    }
    // The reader hands out pointers into env_, which is why the map lives in the fixture and not
    // in the lambda. A later call replaces the map, so only the newest reader may be used. An
    // unset name gives nullptr, as getenv does.
    std::function<const char*(const char*)> Env(std::map<std::string, std::string> values) {
        env_ = std::move(values);
        return [this](const char* name) -> const char* {
            auto it = env_.find(name);
            return it == env_.end() ? nullptr : it->second.c_str();
        };
    }
    // Searches for fragments of the values BadValuesAreRefusedWithoutRepeatingThem uses, so it
    // proves something only for settings that contain them.
    void ExpectSecretsNeverLogged() {
        for (const auto& entry : log.Entries()) {
            EXPECT_EQ(entry.message.find("record-salt"), std::string::npos) << entry.message;
            EXPECT_EQ(entry.message.find("secret.example"), std::string::npos) << entry.message;
        }
    }
    std::map<std::string, std::string> env_;
};

TEST_F(ServerSettingsTest, TheCommandLineOverridesTheEnvironmentWhichOverridesTheRecord) {
    Write("Orrin/Settings/ServerSettings.json",
          R"({"ServerPath": "http://record.example/game", "TokenSalt": "record-salt"})");
    // With an empty environment the record decides. Its path has no final slash and gains one on
    // loading.
    auto fromRecord = ServerSettings::Load(Env({}));
    EXPECT_EQ(fromRecord->ServerPath, "http://record.example/game/");
    EXPECT_EQ(fromRecord->TokenSalt, "record-salt");

    auto fromEnv = ServerSettings::Load(Env({{ServerSettings::kUrlVariable, "https://env.example/"},
                                             {ServerSettings::kSaltVariable, "env-salt"}}));
    EXPECT_EQ(fromEnv->ServerPath, "https://env.example/");
    EXPECT_EQ(fromEnv->TokenSalt, "env-salt");

    // Both spellings are taken, "--name value" and "--name=value". Everything else comes back in
    // its order, so "--levels" keeps its "2".
    const auto rest =
        ServerSettings::ApplyArguments({"sim", "--server-url", "http://cli.example:8787/game",
                                        "--levels", "2", "--server-salt=cli-salt"});
    EXPECT_EQ(rest, (std::vector<std::string>{"sim", "--levels", "2"}));
    auto fromCli = ServerSettings::Load(Env({{ServerSettings::kSaltVariable, "env-salt"}}));
    EXPECT_EQ(fromCli->ServerPath, "http://cli.example:8787/game/");
    EXPECT_EQ(fromCli->TokenSalt, "cli-salt");
    // Says only whether each value is present, so the text can be logged without giving either
    // away.
    EXPECT_EQ(fromCli->Describe(), "serverPath set, tokenSalt set");
}

TEST_F(ServerSettingsTest, BadValuesAreRefusedWithoutRepeatingThem) {
    Write("Orrin/Settings/ServerSettings.json",
          R"({"ServerPath": "ftp://secret.example/", "TokenSalt": "record-salt"})");
    auto settings = ServerSettings::Load(Env({{ServerSettings::kUrlVariable, "secret.example"}}));
    EXPECT_EQ(settings->ServerPath, "");
    // One warning for each refused address: the record's has the wrong scheme, the environment's
    // has none. Neither is kept, so the path stays empty.
    EXPECT_EQ(log.Count(Engine::LogType::Warning), 2);
    ExpectSecretsNeverLogged();

    // A wrong scheme, a value missing at the end of the list, and an empty value after the equals
    // sign.
    const std::vector<std::vector<std::string>> refused = {
        {"--server-url", "ftp://secret.example/"},
        {"--server-url"},
        {"--server-salt"},
        {"--server-salt="},
    };
    for (const auto& args : refused) {
        try {
            ServerSettings::ApplyArguments(args);
            ADD_FAILURE() << args[0] << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).find("secret.example"), std::string::npos);
            // rfind at position 0 tests for a prefix. "--server-url" is exactly 12 characters,
            // while both salt spellings shorten to "--server-sal", so the message need not repeat
            // the equals sign.
            EXPECT_EQ(std::string(e.what()).rfind(args[0].substr(0, 12), 0), 0u) << e.what();
        }
    }
}

TEST_F(ServerSettingsTest, WithoutARecordTheManagerStartsAndItsRequestsFail) {
    // Names the server manager for the framework to start, but no ServerSettings.json is written.
    Write("Orrin/Settings/OrrinSettings.json",
          R"({"otherManagers": ["Marrowby.Server.ServerManager"], "resManager": ""})");
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    OFramework::Orrin::Reset();
    Marrowby::Server::RegisterServerManager();
    OFramework::Orrin::Initialize();
    auto* manager = ServerManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "No settings record"));

    auto task = manager->SendRequestQueueAsync<Marrowby::Server::EmptyResponse>("user/save");
    // The steps have zero length, so the request must fail without any simulated time passing.
    for (int frame = 0; frame < 100 && !task.IsCompleted(); ++frame) rt.Step(0);
    // Has to hold before the exception is read, since a pending task has none to rethrow.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THROW(std::rethrow_exception(task.Exception()), Marrowby::Server::NetErrorException);
    OFramework::Orrin::Reset();
}

}  // namespace
