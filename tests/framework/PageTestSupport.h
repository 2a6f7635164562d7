#pragma once
// Page tests: a running engine with the resource and page managers, a temporary asset root for
// test templates (after the shipped one, so the shipped settings still load) and a recording
// page type.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/Event/Arguments.h"
#include "framework/Orrin.h"
#include "framework/Page/PageBase.h"
#include "framework/Page/PageManager.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/EngineComponents.h"
#include "platform/Runtime.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/InputComponents.h"
#include "platform/UI/Screen.h"
#include "support/FreshGame.h"
#include "support/TestSupport.h"

namespace PageTests {

/// What every TestPage did, in order: "<hook> <page name>".
inline std::vector<std::string>& Journal() {
    // One list serves the whole process, so SetUp clears it for each test.
    static std::vector<std::string> journal;
    return journal;
}

// Registered as "Tests.Page", the type name that WritePage puts into its templates.
class TestPage : public OFramework::Page::PageBase {
public:
    // Declares the page base's fields for this type, so a template can set ones such as _isPopup
    // on a TestPage.
    static void Reflect(Engine::TypeBuilder<TestPage>& t) { t.Base<OFramework::Page::PageBase>(); }

    // These count per instance, unlike the journal, so two pages of the same name can be told
    // apart.
    int creates = 0, closes = 0, pauses = 0, resumes = 0;
    OFramework::Event::Arguments lastArgs;

protected:
    void OnPageAwake() override { Note("awake"); }
    void OnPageCreate(const OFramework::Event::Arguments& args) override {
        ++creates;
        lastArgs = args;
        Note("create");
    }
    void OnPageClose() override {
        ++closes;
        Note("close");
    }
    void OnPopupPause() override {
        ++pauses;
        Note("pause");
    }
    void OnPopupResume() override {
        ++resumes;
        Note("resume");
    }

private:
    void Note(const char* what) { Journal().push_back(std::string(what) + " " + PageName()); }
};

class PageFixture : public ::testing::Test, protected TestSupport::FreshGame {
protected:
    // The run lasts as long as the fixture: the templates a test writes land in its own folder.
    PageFixture() : FreshGame(PageRunOptions()) {}
    static FreshGame::Options PageRunOptions() {
        FreshGame::Options options;
        options.name = "bvb-pages";
        options.dataFolder = "data";
        options.stepAtEnd = false;
        return options;
    }

    void SetUp() override {
        base_ = folder_;
        savedAssets_ = Engine::Application::assetsPath();
        Engine::Application::SetGeneratedAssetsPath(base_);
        Journal().clear();
        Engine::RegisterEngineComponents();
        Engine::RegisterUIInputComponents();
        OFramework::Page::RegisterPageComponents();
        Engine::ComponentRegistry::Register<TestPage>("Tests.Page");
        if (startManagers) StartManagers();
    }
    void TearDown() override {
        // The managers go before the asset paths change back.
        OFramework::Orrin::Reset();
        Engine::Application::SetAssetsPath(savedAssets_);
        Engine::Application::SetGeneratedAssetsPath({});
        Engine::Screen::SetSize(720, 1280);
    }

    // Creates both managers before initializing either. A failed ASSERT leaves only this method,
    // and pm then stays null.
    void StartManagers() {
        auto res = OFramework::Orrin::CreateManager("OFramework.Res.AAResManager");
        auto pages = OFramework::Orrin::CreateManager("OFramework.Page.PageManager");
        ASSERT_TRUE(res && pages);
        pages->Initialize();
        res->Initialize();
        pm = OFramework::Page::PageManager::Instance();
    }

    void Write(const std::string& relative, const std::string& text) {
        auto p = base_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    /// A template at `path` whose root carries a TestPage with these fields (a JSON object body).
    void WritePage(const std::string& path, const std::string& fields = "",
                   const std::string& children = "") {
        // With no fields and no children the text is {"components": [{"type": "Tests.Page",
        // "fields": {}}]}. Both arguments are pasted in unchecked, so they must be valid JSON
        // fragments without the outer brackets.
        Write(path + ".prefab.json",
              R"({"components": [{"type": "Tests.Page", "fields": {)" + fields + "}}]" +
                  (children.empty() ? "" : R"(, "children": [)" + children + "]") + "}");
    }

    /// Opens through the asynchronous path and steps frames until the open completes.
    std::shared_ptr<TestPage> Open(const std::string& path, std::vector<std::any> objects = {},
                                   Engine::Transform* parent = nullptr) {
        auto task = pm->OpenChildPageAsync<TestPage>(path, parent, std::move(objects));
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) Frame();
        EXPECT_TRUE(task.IsCompleted());
        // A faulted open also counts as completed, so Result() throws here. An open still pending
        // after ten frames gives null and a recorded failure.
        return task.IsCompleted() ? task.Result() : nullptr;
    }
    void Frame(double seconds = 1.0 / 60) { rt.Step(seconds); }
    // An empty string means that no error was logged, so tests can print it or compare it with "".
    std::string FirstError() const {
        auto errors = log.Messages(Engine::LogType::Error);
        return errors.empty() ? "" : errors.front();
    }

    Engine::Transform& CanvasOf(OFramework::Page::E_PageLayer layer) {
        return pm->GetCanvas(layer)->transform();
    }

    bool startManagers = true;
    Engine::Runtime& rt = runtime();
    Engine::LogCapture log;
    OFramework::Page::PageManager* pm = nullptr;
    std::filesystem::path base_;
    std::filesystem::path savedAssets_;
};

}  // namespace PageTests
