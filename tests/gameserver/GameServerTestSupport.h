#pragma once
// The fixture of the game server client's tests: a manual clock, a server manager configured
// for a server on 127.0.0.1, and stepping frames until a task is done.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "gameserver/ServerManager.h"
#include "platform/Clock.h"
#include "platform/Network.h"
#include "platform/Runtime.h"
#include "platform/WebRequest.h"
#include "progression/Time/SyncTime.h"
#include "support/TestSupport.h"
#include "userdata/JsonFields.h"

namespace GameServerTest {

inline constexpr const char* kSalt = "salt-of-the-test";

/// A typed reply of the tests' own, read strictly.
struct Profile {
    std::string name;
    std::int32_t level = 0;
};

template <Tessik::App::Json::BasicJson J>
void to_json(J& j, const Profile& p) {
    j = J{{"name", p.name}, {"level", p.level}};
}

template <Tessik::App::Json::BasicJson J>
void from_json(const J& j, Profile& p) {
    namespace Json = Tessik::App::Json;
    Json::RequireObject(j, "Profile");
    Json::Read(j, "Profile", "name", p.name);
    Json::Read(j, "Profile", "level", p.level);
}

class ClientTest : public TestSupport::QuietLogTest {
protected:
    using ServerManager = Marrowby::Server::ServerManager;

    void SetUp() override {
        QuietLogTest::SetUp();
        Marrowby::SyncTime::Reset();
        holder_ = OFramework::ManagerFactory::Create<ServerManager>();
        manager = static_cast<ServerManager*>(holder_.get());
    }
    void TearDown() override {
        Engine::Network::SetReachableOverride(std::nullopt);
        QuietLogTest::TearDown();
    }

    void Configure(const std::string& url, const std::string& salt = kSalt) {
        Marrowby::Server::ServerSettings settings;
        settings.ServerPath = url;
        settings.TokenSalt = salt;
        manager->Configure(settings);
    }

    /// Destroys the manager, as Orrin::Reset does.
    void DropManager() {
        holder_.reset();
        manager = nullptr;
    }

    /// Runs frames (the clock still) until `task` is done; bounded, never sleeps.
    template <class Task>
    void Finish(const Task& task) {
        for (int frame = 0; frame < 20000 && !task.IsCompleted(); ++frame) Frame();
        ASSERT_TRUE(task.IsCompleted());
    }
    void Frame() {
        if (Engine::WebRequest::ActiveRequestCount() > 0) Engine::WebRequest::WaitForNetwork(2);
        rt.Step(0);
    }

    /// The failure a finished task carries, rethrown for EXPECT_THROW and friends.
    template <class Task>
    static void Rethrow(const Task& task) {
        if (auto e = task.Exception()) std::rethrow_exception(e);
    }

    std::shared_ptr<Engine::ManualClock> clock = std::make_shared<Engine::ManualClock>();
    Engine::Runtime rt{clock};
    ServerManager* manager = nullptr;

private:
    std::shared_ptr<OFramework::IManager> holder_;
};

}  // namespace GameServerTest
