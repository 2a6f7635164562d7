/*
 * Checks how options and environment become server settings, first by calling the parser directly
 * and then by running the built executable. The parser tests pass in a lookup function, so the
 * real environment plays no part. The executable tests start it through Child, which gives it a
 * controlled environment and pipes for its output. They read the URL line first to learn the port,
 * and collect the errors only after waiting for the exit.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BackendFixture.h"
#include "clouddev/CommandLine.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

using CloudDev::ParseCommandLine;

namespace {

/// A child process of the backend's executable with its output on pipes.
class Child {
public:
    // Starts the process at once. `extraEnv` holds NAME=value entries that are added to the
    // inherited environment.
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Makes the write ends the child's standard output and error; the read ends stay with the
        // parent and are closed in the child.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<std::string> argStrings = {BVB_CLOUD_DEV_EXE};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<std::string> envStrings;
        // Leaves out inherited variables with this ten-character prefix, so settings on the
        // developer's machine cannot change a result.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "BVB_CLOUD_", 10) != 0) envStrings.emplace_back(*e);
        envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv;
        std::vector<char*> envp;
        // These arrays point into the strings, so both string vectors must be complete by now and
        // stay unchanged until the spawn.
        for (auto& a : argStrings) argv.push_back(a.data());
        for (auto& e : envStrings) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const int rc =
            posix_spawn(&pid_, BVB_CLOUD_DEV_EXE, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write ends, or its reads would never see the end of the
        // output after the child exits.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (rc != 0) throw std::runtime_error("spawn failed");
    }
    ~Child() {
        // Kills and reaps a child that nobody waited for, for instance when an assertion ended the
        // test early.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    /// Standard output up to the first line feed (blocks until it comes or the output ends).
    std::string FirstLine() {
        // Reads one byte at a time so that nothing after the line feed is consumed.
        std::string line;
        char c;
        while (read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    /// Everything left on standard error; call once the process has ended.
    std::string Errors() {
        // Reads until the write end closes, so a running process would keep it blocked.
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(err_, buffer, sizeof buffer)) > 0) text.append(buffer, n);
        return text;
    }
    /// Waits for the end and returns the exit code (-1 after a signal).
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Marks the child as reaped, so the destructor does not signal a process id that may by
        // then belong to another process.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Call it before Wait(), which resets pid_ to -1; kill() does not take that as a single
    // process.
    void Terminate() { kill(pid_, SIGTERM); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

}  // namespace

TEST(CloudDevCommandLine, OptionsAndEnvironment) {
    std::map<std::string, std::string> env;
    // Captures the map by reference, so later changes to `env` are seen by the same lookup.
    const auto lookup = [&env](const std::string& name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
    using Args = std::vector<std::string>;
    // Enough for the required options but without key material, which each check adds by option or
    // environment.
    const Args base = {"--port", "0", "--db", "x.db"};
    const auto with = [&base](Args more) {
        Args all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };

    auto line = ParseCommandLine(with({"--app-key", "k", "--key-prefix", "ABCDEF", "--fault",
                                       "drop", "--slow-ms", "250", "--config", "c.json"}),
                                 lookup);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.settings.host, "127.0.0.1");
    EXPECT_EQ(line.settings.port, 0);
    EXPECT_EQ(line.settings.databasePath, "x.db");
    EXPECT_EQ(line.settings.configPath, "c.json");
    EXPECT_EQ(line.settings.appKey, "k");
    EXPECT_EQ(line.settings.fault, CloudDev::Fault::Drop);
    EXPECT_EQ(line.settings.slowDelay.count(), 250);

    env = {{"BVB_CLOUD_APP_KEY", "env-key"}, {"BVB_CLOUD_KEY_PREFIX", "QWERTY"}};
    line = ParseCommandLine(base, lookup);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.settings.appKey, "env-key");
    EXPECT_EQ(line.settings.keyPrefix, "QWERTY");
    // The environment still holds env-key here, so this shows that the option wins.
    EXPECT_EQ(ParseCommandLine(with({"--app-key", "opt"}), lookup).settings.appKey, "opt");
    // Help is recognised even though the required options are absent.
    EXPECT_TRUE(ParseCommandLine({"--help"}, lookup).help);

    struct Case {
        Args args;
        const char* error;
    };
    // The key and prefix are still in the environment, so each error can only come from the
    // arguments. Options appended by `with` follow the base ones: the second --port, 70000, is the
    // one complained about.
    for (const auto& c : std::vector<Case>{
             {{"--db", "x.db"}, "--port is required (0 picks a free port)"},
             {{"--port", "0"}, "--db is required"},
             {with({"--port", "70000"}), "--port takes a number from 0 to 65535"},
             {with({"--fault", "sometimes"}), "--fault takes slow, 500, malformed, drop or none"},
             {with({"--slow-ms"}), "--slow-ms needs a value"},
             {with({"--verbose"}), "unknown option --verbose"},
         })
        EXPECT_EQ(ParseCommandLine(c.args, lookup).error, c.error);
    // Without the environment the key is reported first, and the prefix only once a key is given.
    env.clear();
    EXPECT_EQ(ParseCommandLine(base, lookup).error,
              "no app key: give --app-key or set BVB_CLOUD_APP_KEY");
    EXPECT_EQ(ParseCommandLine(with({"--app-key", "k"}), lookup).error,
              "no key prefix: give --key-prefix or set BVB_CLOUD_KEY_PREFIX");
}

// Borrows the fixture for its temporary folder; the server under test is the child process, not
// the fixture's own.
class CloudDevExecutable : public CloudDevTest::BackendTest {};

TEST_F(CloudDevExecutable, PrintsItsUrlAndRefusesAPortInUse) {
    const std::string db = (dir / "exe.db").string();
    Child first({"--port", "0", "--db", db},
                {std::string("BVB_CLOUD_APP_KEY=") + CloudDevTest::kAppKey,
                 std::string("BVB_CLOUD_KEY_PREFIX=") + CloudDevTest::kPrefix});
    const std::string url = first.FirstLine();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    ASSERT_EQ(url.back(), '/');
    const std::string port = url.substr(17, url.size() - 18);
    ASSERT_GT(std::stoi(port), 0);

    httplib::Client client("127.0.0.1", std::stoi(port));
    // Unsigned on purpose: a 401 is proof enough that the process is listening and checking
    // requests.
    const auto refused = client.Get("/application/config?appId=1");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);

    // Has its own database and valid keys, so the occupied port is the only thing that can stop
    // it.
    Child second({"--port", port, "--db", (dir / "second.db").string(), "--app-key",
                  CloudDevTest::kAppKey, "--key-prefix", CloudDevTest::kPrefix},
                 {});
    // Empty because the output ends without a URL; the call returns once the process has closed
    // it.
    EXPECT_EQ(second.FirstLine(), "");
    EXPECT_NE(second.Wait(), 0);
    EXPECT_NE(second.Errors().find("cannot listen on 127.0.0.1:" + port), std::string::npos);

    first.Terminate();
    // Wait gives -1 for a process killed by a signal, so 0 means that SIGTERM led to an orderly
    // exit.
    EXPECT_EQ(first.Wait(), 0);
    const std::string log = first.Errors();
    EXPECT_NE(log.find("GET /application/config 401 Missing header Content-Type"),
              std::string::npos)
        << log;
    // Neither the key nor the prefix may show up in the log, although this process was given both.
    EXPECT_EQ(log.find(CloudDevTest::kAppKey), std::string::npos);
    EXPECT_EQ(log.find(CloudDevTest::kPrefix), std::string::npos);
}

TEST(CloudDevCommandLine, WithoutKeyMaterialTheExecutableExplainsAndFails) {
    // The database path could not work either, but the missing key is what gets reported, with
    // exit code 2. No variables are added, and Child filters out inherited ones.
    Child child({"--port", "0", "--db", "/nonexistent/x.db"}, {});
    EXPECT_EQ(child.Wait(), 2);
    EXPECT_NE(child.Errors().find("no app key"), std::string::npos);
}
