#pragma once
/// Runs this very executable again as a child (`bvb sim`, `bvb shot`), for the commands that
/// play many fresh games: each child has its own process, so no state carries from one game to
/// the next.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Game::BVB::Sim {

/// The running executable's path.
std::filesystem::path SelfExecutable();

/// Runs `exe` with `args`, its standard output read line by line into `onLine` (on the calling
/// thread), its standard error sent to `errorFile` (or dropped when empty). The child's exit
/// status; -1 when it could not be started or did not exit normally, with `error` set.
int RunChild(const std::filesystem::path& exe, const std::vector<std::string>& args,
             const std::function<void(std::string_view line)>& onLine,
             const std::filesystem::path& errorFile, std::string& error);

/// A whole number from min to max, the whole text; false otherwise.
bool ParseWholeNumber(std::string_view text, long long min, long long max, long long& out);

/// Prints "bvb <command>: <message>" and a pointer to the help on standard error; returns 2,
/// the exit status of a bad command line.
int CommandLineError(std::string_view command, const std::string& message);

}  // namespace Game::BVB::Sim
