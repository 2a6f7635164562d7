/*
 * Plays a range of levels with many seeds, one child process per run, and turns the outcomes into
 * CSV and Markdown tables and a PNG chart. RunBalanceCommand expands its options into a job list
 * that worker threads share through an atomic counter; PlayOnce reads a child's JSON lines into
 * the slot of its job. Once the threads are joined, WriteBalanceReport writes the raw runs, has
 * SummariseBalance group them by level, and hands the same summaries to DrawRoundsChart.
 * Unfinished runs are counted as failed and stay out of every percentile.
 */
#include "play/Sim/Balance.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Render/OffscreenRenderer.h"
#include "platform/UI/DrawList.h"
#include "platform/UI/Font.h"
#include "play/Sim/AimPolicy.h"
#include "play/Sim/ChildRun.h"

namespace Game::BVB::Sim {

// Interpolates linearly between the two nearest ranks of its own sorted copy. For 10, 20, 30, 40
// the median sits at position 1.5 and gives 25, and the 10th percentile at 0.3 gives 13. An empty
// list returns the default Percentiles.
Percentiles PercentilesOf(std::vector<double> values) {
    Percentiles p;
    if (values.empty()) return p;
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        const double pos = q * static_cast<double>(values.size() - 1);
        const size_t lo = static_cast<size_t>(std::floor(pos));
        // The bound matters when pos falls on the last element, as it does for a single value: lo
        // and hi are then both 0 and the value itself comes back.
        const size_t hi = std::min(lo + 1, values.size() - 1);
        return values[lo] + (values[hi] - values[lo]) * (pos - static_cast<double>(lo));
    };
    p.p10 = at(0.1);
    p.median = at(0.5);
    p.p90 = at(0.9);
    return p;
}

// The map returns the levels in ascending order whatever the order of the runs, and the chart
// relies on that for its x axis. It holds pointers into `runs`, which must not change meanwhile. A
// level whose runs all failed still gets an entry, with default percentiles.
std::vector<BalanceLevel> SummariseBalance(const std::vector<BalanceRun>& runs) {
    std::map<int, std::vector<const BalanceRun*>> byLevel;
    for (const BalanceRun& r : runs) byLevel[r.level].push_back(&r);
    std::vector<BalanceLevel> out;
    for (const auto& [level, list] : byLevel) {
        BalanceLevel l;
        l.level = level;
        l.runs = static_cast<int>(list.size());
        std::vector<double> rounds, score, stars, seconds;
        for (const BalanceRun* r : list) {
            // A failed run may hold zeros or figures from a child that later exited with an error,
            // so none of them may enter the percentiles or the maximum.
            if (!r->finished) {
                ++l.failed;
                continue;
            }
            rounds.push_back(r->rounds);
            score.push_back(r->score);
            stars.push_back(r->stars);
            seconds.push_back(r->seconds);
            l.maxRounds = std::max(l.maxRounds, r->rounds);
        }
        l.rounds = PercentilesOf(rounds);
        l.score = PercentilesOf(score);
        l.stars = PercentilesOf(stars);
        l.seconds = PercentilesOf(seconds);
        out.push_back(l);
    }
    return out;
}

namespace {

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

/// A CSV field: quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& s) {
    // Plain text passes through untouched. Otherwise the field is wrapped in quotes and each inner
    // quote doubled, so a "b", c becomes "a ""b"", c".
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

bool WriteText(const std::filesystem::path& file, const std::string& text, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only at that point, such as on a full
    // disk, still shows in the stream state tested next. A file that could not be opened ends in
    // the same branch.
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// ---- the chart --------------------------------------------------------------------------------

using Engine::Color;
using Engine::UI::DrawCommand;
using Engine::UI::DrawList;
using Engine::UI::DrawVertex;

// Colours go from 0..1 floats to bytes, so 0.5 becomes 128. The clamp comes first because a value
// above 1 would wrap around in the cast to eight bits. The texture coordinates matter only for
// commands that carry a texture.
DrawVertex Vertex(float x, float y, Color c, float u = 0, float v = 0) {
    DrawVertex d;
    d.x = x;
    d.y = y;
    d.r = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
    d.g = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
    d.b = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
    d.a = static_cast<std::uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
    d.u = u;
    d.v = v;
    return d;
}

/// A convex quad, corners in order, in plain colour.
void Quad(DrawList& list, const std::array<std::pair<float, float>, 4>& p, Color c) {
    DrawCommand cmd;
    for (const auto& [x, y] : p) cmd.vertices.push_back(Vertex(x, y, c));
    // Two triangles that share the diagonal from corner 0 to corner 2, which is why the corners
    // must follow the outline.
    cmd.indices = {0, 1, 2, 2, 3, 0};
    list.commands.push_back(std::move(cmd));
}

void Rect(DrawList& list, float x, float y, float w, float h, Color c) {
    Quad(list, {{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}}, c);
}

void Line(DrawList& list, float x0, float y0, float x1, float y1, float width, Color c) {
    const float dx = x1 - x0, dy = y1 - y0;
    // The lower bound keeps the division below defined for a line of no length. (nx, ny) is the
    // normal scaled to half the width: from (0, 0) to (10, 0) with width 2 it is (0, 1), so the
    // quad reaches one pixel to either side.
    const float len = std::max(1e-3f, std::sqrt(dx * dx + dy * dy));
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    Quad(list, {{{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}},
         c);
}

/// A text placed by its anchor (0 left or top, 0.5 centre, 1 right or bottom) at (x, y).
void Label(DrawList& list, const std::string& text, int px, float x, float y, float ax, float ay,
           Color c, Engine::UI::FontStyle style = Engine::UI::FontStyle::Normal) {
    // Loaded at the first label and shared by the later ones. Without a font, or when a text does
    // not render, the label is left out and the rest of the chart is still drawn.
    static const auto font = Engine::UI::Font::Default();
    if (!font || text.empty()) return;
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    std::string error;
    if (!font->Render({text}, px, style, 0, font->LineSkip(px, style), rgba, w, h, error) ||
        w <= 0 || h <= 0)
        return;
    auto texture = std::make_shared<Engine::Texture2D>(
        w, h, std::vector<std::uint8_t>(rgba.begin(), rgba.end()));
    // Rounding to whole pixels keeps the w × h texture aligned one to one with the image, so the
    // glyphs are not smeared. An anchor of 1 moves the text back by its full width or height, so
    // it ends at the given point.
    const float left = std::round(x - ax * static_cast<float>(w));
    const float top = std::round(y - ay * static_cast<float>(h));
    DrawCommand cmd;
    cmd.texture = texture;
    cmd.vertices = {Vertex(left, top, c, 0, 0), Vertex(left + static_cast<float>(w), top, c, 1, 0),
                    Vertex(left + static_cast<float>(w), top + static_cast<float>(h), c, 1, 1),
                    Vertex(left, top + static_cast<float>(h), c, 0, 1)};
    cmd.indices = {0, 1, 2, 2, 3, 0};
    list.commands.push_back(std::move(cmd));
}

/// A round step for the value axis: 1, 2 or 5 times a power of ten, about six steps in all.
double AxisStep(double top) {
    // At least 1, so the power is never below 1 and the grid values stay whole numbers, as their
    // labels without decimals need. A top of 20 gives 3.33 and a step of 5; a top of 47 gives 7.83
    // and a step of 10.
    const double raw = std::max(1.0, top / 6);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    // Ten times the power already covers raw in exact arithmetic; this is reached only if
    // floating-point rounding makes the last comparison fail.
    return 10 * power;
}

}  // namespace

// Adds the shapes from back to front: grid, band, median line, markers, then the axes. `levels`
// may be empty, which leaves a chart with axes and no points. Failure to render or save returns
// false with the reason in `error`.
bool DrawRoundsChart(const std::vector<BalanceLevel>& levels, const std::string& title,
                     const std::filesystem::path& png, std::string& error) {
    constexpr int kWidth = 1200, kHeight = 640;
    constexpr float kLeft = 80, kRight = 30, kTop = 80, kBottom = 70;
    const Color ink{0.004f, 0.043f, 0.243f, 1};
    const Color grid{0.85f, 0.87f, 0.92f, 1};
    const Color band{0.38f, 0.62f, 0.98f, 0.35f};
    const Color median{0.11f, 0.35f, 0.85f, 1};
    const Color failed{0.86f, 0.2f, 0.2f, 1};

    DrawList list;
    list.clearColor = Color::white();
    const float plotW = kWidth - kLeft - kRight;
    const float plotH = kHeight - kTop - kBottom;
    // Starting at 1 keeps axisTop above zero when no level has figures, since yOf divides by it.
    double top = 1;
    for (const BalanceLevel& l : levels) top = std::max({top, l.rounds.p90, l.rounds.median});
    const double step = AxisStep(top);
    const double axisTop = std::ceil(top / step) * step;
    // Pixel y grows downwards, so the value is subtracted from the bottom edge: 0 lands at y = 570
    // and axisTop at y = 80.
    const auto yOf = [&](double v) {
        return kTop + plotH - static_cast<float>(v / axisTop) * plotH;
    };
    const size_t n = levels.size();
    // Each level sits in the middle of its own equal share of the plot width. With ten levels each
    // share is 109 pixels and the first point is at x = 134.5; a single level goes to the centre.
    const auto xOf = [&](size_t i) {
        return n <= 1 ? kLeft + plotW / 2
                      : kLeft + plotW * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    };

    Label(list, title, 24, kWidth / 2.0f, 22, 0.5f, 0, ink, Engine::UI::FontStyle::Bold);
    Label(list, "median rounds (line) and 10th to 90th percentile (band)", 16, kWidth / 2.0f, 54,
          0.5f, 0, ink);
    // The small slack keeps the topmost grid line if the added steps land a hair beyond axisTop.
    for (double v = 0; v <= axisTop + 1e-9; v += step) {
        Line(list, kLeft, yOf(v), kLeft + plotW, yOf(v), 1, grid);
        Label(list, Fixed(v, 0), 15, kLeft - 10, yOf(v), 1, 0.5f, ink);
    }
    Label(list, "rounds", 16, 16, kTop - 30, 0, 0, ink);
    Label(list, "level", 16, kLeft + plotW / 2, kHeight - 28, 0.5f, 0, ink);

    // Written as i + 1 < n because n - 1 would wrap for an empty list. A segment needs figures at
    // both ends, so a level without them leaves a gap in the band, and likewise in the median line
    // below.
    for (size_t i = 0; i + 1 < n; ++i) {
        const BalanceLevel& a = levels[i];
        const BalanceLevel& b = levels[i + 1];
        if (!a.HasFigures() || !b.HasFigures()) continue;
        Quad(list,
             {{{xOf(i), yOf(a.rounds.p90)},
               {xOf(i + 1), yOf(b.rounds.p90)},
               {xOf(i + 1), yOf(b.rounds.p10)},
               {xOf(i), yOf(a.rounds.p10)}}},
             band);
    }
    // A single level has no neighbour to span to, so its band becomes a bar 24 pixels wide. The
    // minimum height keeps it visible when both percentiles are equal.
    if (n == 1 && levels[0].HasFigures())
        Rect(list, xOf(0) - 12, yOf(levels[0].rounds.p90), 24,
             std::max(2.0f, yOf(levels[0].rounds.p10) - yOf(levels[0].rounds.p90)), band);
    for (size_t i = 0; i + 1 < n; ++i)
        if (levels[i].HasFigures() && levels[i + 1].HasFigures())
            Line(list, xOf(i), yOf(levels[i].rounds.median), xOf(i + 1),
                 yOf(levels[i + 1].rounds.median), 3, median);
    // Level numbers: every one while they fit, else every second, fifth ...
    const size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil(n * 34.0 / plotW)));
    for (size_t i = 0; i < n; ++i) {
        // A level no run finished sits on the axis, marked as failed.
        const float x = xOf(i), y = yOf(levels[i].HasFigures() ? levels[i].rounds.median : 0);
        // One failed run is enough to turn the marker red, even where the median of the finished
        // runs sets its height.
        const Color dot = levels[i].failed > 0 ? failed : median;
        Rect(list, x - 4, y - 4, 8, 8, dot);
        // Each number is allotted 34 pixels of the 1090 available: up to 32 levels are all
        // numbered, while 100 levels give ceil(3.12) = 4 and so number indexes 0, 4, 8 and on.
        if (i % every == 0) {
            Line(list, x, kTop + plotH, x, kTop + plotH + 6, 1, ink);
            Label(list, std::to_string(levels[i].level), 15, x, kTop + plotH + 10, 0.5f, 0, ink);
        }
        if (levels[i].failed > 0)
            Label(list, std::to_string(levels[i].failed) + " failed", 13, x, y - 8, 0.5f, 1,
                  failed);
    }
    Line(list, kLeft, kTop, kLeft, kTop + plotH, 2, ink);
    Line(list, kLeft, kTop + plotH, kLeft + plotW, kTop + plotH, 2, ink);

    // The renderer reports trouble by throwing; turning that into `error` lets the caller treat
    // the chart like the text files.
    try {
        Engine::Render::OffscreenRenderer renderer(kWidth, kHeight);
        renderer.Render(list);
        return renderer.SavePng(png.string(), error);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool WriteBalanceReport(const std::filesystem::path& dir, const std::vector<BalanceRun>& runs,
                        const std::string& title, std::string& error) {
    std::error_code ec;
    // A folder that already exists is no error, and report files of the same names in it are
    // overwritten.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    std::ostringstream runCsv;
    runCsv << "level,seed,finished,rounds,score,stars,seconds,error\n";
    for (const BalanceRun& r : runs)
        runCsv << r.level << ',' << r.seed << ',' << (r.finished ? 1 : 0) << ',' << r.rounds << ','
               << r.score << ',' << r.stars << ',' << Fixed(r.seconds, 2) << ','
               << CsvField(r.error) << '\n';

    const std::vector<BalanceLevel> levels = SummariseBalance(runs);
    std::ostringstream csv;
    csv << "level,runs,failed";
    // The order of these names must match the order of the percentile pointers in the row loop
    // below, or the figures end up under the wrong headings.
    for (const char* name : {"rounds", "score", "stars", "seconds"})
        csv << ',' << name << "_p10," << name << "_median," << name << "_p90";
    csv << ",rounds_max\n";
    std::ostringstream md;
    md << "# " << title << "\n\n"
       << "Median (10th–90th percentile) of the runs that finished their level; simulated "
          "seconds from the level's creation to its end.\n\n"
       << "| Level | Runs | Failed | Rounds | Max rounds | Score | Stars | Simulated s |\n"
       << "|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    // Median first, then the range: 12, 9 and 15.5 with one decimal read as 12.0 (9.0–15.5).
    const auto cell = [](const Percentiles& p, int decimals) {
        return Fixed(p.median, decimals) + " (" + Fixed(p.p10, decimals) + "–" +
               Fixed(p.p90, decimals) + ")";
    };
    for (const BalanceLevel& l : levels) {
        csv << l.level << ',' << l.runs << ',' << l.failed;
        // Without a finished run the figures stay empty rather than read as zeros.
        for (const Percentiles* p : {&l.rounds, &l.score, &l.stars, &l.seconds}) {
            if (l.HasFigures()) {
                csv << ',' << Fixed(p->p10, 1) << ',' << Fixed(p->median, 1) << ','
                    << Fixed(p->p90, 1);
            } else {
                // Three empty fields, one for each percentile, so the later columns stay under
                // their headings.
                csv << ",,,";
            }
        }
        csv << ',' << (l.HasFigures() ? std::to_string(l.maxRounds) : "") << '\n';
        md << "| " << l.level << " | " << l.runs << " | " << l.failed << " | ";
        if (l.HasFigures()) {
            md << cell(l.rounds, 1) << " | " << l.maxRounds << " | " << cell(l.score, 0) << " | "
               << cell(l.stars, 1) << " | " << cell(l.seconds, 1) << " |\n";
        } else {
            md << "— | — | — | — | — |\n";
        }
    }
    // The chain stops at the first failure with its reason in `error`; files written before it
    // stay in the folder. The chart comes last, so the tables are already there if drawing fails.
    return WriteText(dir / "runs.csv", runCsv.str(), error) &&
           WriteText(dir / "levels.csv", csv.str(), error) &&
           WriteText(dir / "levels.md", md.str(), error) &&
           DrawRoundsChart(levels, title, dir / "rounds.png", error);
}

namespace {

// Zero or empty means not given: no seeds is refused, no jobs picks a thread count from the
// machine, and an empty policy or assets folder is not passed on, which leaves the choice to the
// child.
struct BalanceOptions {
    int first = 0;
    int last = 0;
    int seeds = 0;
    std::string policy;
    std::filesystem::path out = "balance-report";
    int jobs = 0;
    long long maxLevelSeconds = 900;
    std::string assets;
};

/// "A-B" or "A".
bool ParseLevelRange(std::string_view text, int& first, int& last) {
    // "3-7" gives 3 and 7, "5" gives 5 for both, and "7-3" is refused because the end lies before
    // the start. The outputs are written only on success, and the limit of one million keeps the
    // casts to int in range.
    const size_t dash = text.find('-');
    long long a = 0, b = 0;
    if (dash == std::string_view::npos) {
        if (!ParseWholeNumber(text, 1, 1'000'000, a)) return false;
        b = a;
    } else if (!ParseWholeNumber(text.substr(0, dash), 1, 1'000'000, a) ||
               !ParseWholeNumber(text.substr(dash + 1), 1, 1'000'000, b) || b < a) {
        return false;
    }
    first = static_cast<int>(a);
    last = static_cast<int>(b);
    return true;
}

// Runs one level with one seed in a child process of this same program. The data folder is named
// after both, so parallel runs never share saved state, and it is emptied beforehand so that no
// leftover progress influences the result.
BalanceRun PlayOnce(const BalanceOptions& o, int level, int seed,
                    const std::filesystem::path& scratch) {
    BalanceRun run;
    run.level = level;
    run.seed = seed;
    const std::filesystem::path data =
        scratch / ("level-" + std::to_string(level) + "-seed-" + std::to_string(seed));
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    std::filesystem::create_directories(data, ec);
    std::vector<std::string> args{"sim",
                                  "--data-dir",
                                  data.string(),
                                  "--start-level",
                                  std::to_string(level),
                                  "--levels",
                                  "1",
                                  "--seed",
                                  std::to_string(seed),
                                  "--max-level-seconds",
                                  std::to_string(o.maxLevelSeconds),
                                  "--quiet"};
    if (!o.policy.empty()) args.insert(args.end(), {"--policy", o.policy});
    if (!o.assets.empty()) args.insert(args.end(), {"--assets", o.assets});
    std::string error;
    const int status = RunChild(
        SelfExecutable(), args,
        [&](std::string_view line) {
            // With exceptions off, a line that is not JSON yields a discarded value, which is no
            // object and is skipped.
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object()) return;
            const std::string event = j.value("event", "");
            // Only the first finish counts, so a later one cannot replace the figures; in the same
            // way only the first non-empty error message is kept.
            if (event == "level_finished" && !run.finished) {
                run.finished = true;
                run.rounds = j.value("rounds", 0);
                run.score = j.value("score", 0);
                run.stars = j.value("stars", 0);
                run.seconds = j.value("seconds", 0.0);
            } else if (event == "error" && run.error.empty()) {
                run.error = j.value("message", "");
            }
        },
        data / "stderr.log", error);
    // A bad exit overrides a finish already reported. The child's own message is preferred;
    // without one, a negative status takes the text from RunChild and a positive one is quoted as
    // a number.
    if (status != 0) {
        run.finished = false;
        if (run.error.empty())
            run.error = status < 0 ? error : "bvb sim exited with status " + std::to_string(status);
    }
    // This also deletes the child's stderr log, so `run.error` is what remains to explain a
    // failure.
    std::filesystem::remove_all(data, ec);
    return run;
}

}  // namespace

// `args` holds only the options, without the command name. Everything is checked before the first
// child starts. Returns 0 when every run finished, 1 when some failed, and 2 when the scratch
// folder or the report could not be written; option errors return what CommandLineError gives.
int RunBalanceCommand(const std::vector<std::string>& args) {
    constexpr std::string_view kCommand = "balance";
    BalanceOptions o;
    bool levelsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances i past the value, so the loop goes on with the next option. Null means the
        // option was the last argument.
        const auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        long long n = 0;
        if (a == "--levels") {
            const std::string* v = value();
            if (!v || !ParseLevelRange(*v, o.first, o.last))
                return CommandLineError(kCommand, "--levels needs a range of levels such as 1-31");
            levelsGiven = true;
        } else if (a == "--seeds") {
            const std::string* v = value();
            if (!v || !ParseWholeNumber(*v, 1, 10'000, n))
                return CommandLineError(kCommand, "--seeds needs a whole number from 1 to 10000");
            o.seeds = static_cast<int>(n);
        } else if (a == "--jobs") {
            const std::string* v = value();
            if (!v || !ParseWholeNumber(*v, 1, 256, n))
                return CommandLineError(kCommand, "--jobs needs a whole number from 1 to 256");
            o.jobs = static_cast<int>(n);
        } else if (a == "--max-level-seconds") {
            const std::string* v = value();
            if (!v || !ParseWholeNumber(*v, 1, 1'000'000, n))
                return CommandLineError(
                    kCommand, "--max-level-seconds needs a whole number from 1 to 1000000");
            o.maxLevelSeconds = n;
        } else if (a == "--policy") {
            const std::string* v = value();
            // Building a policy is the test of its name; the object is dropped at once, so the
            // seed does not matter.
            if (!v || !MakeAimPolicy(*v, 0)) {
                std::string known;
                for (const auto& name : AimPolicyNames())
                    known += (known.empty() ? "" : ", ") + name;
                return CommandLineError(kCommand, "--policy needs one of: " + known);
            }
            o.policy = *v;
        } else if (a == "--out") {
            const std::string* v = value();
            if (!v || v->empty()) return CommandLineError(kCommand, "--out needs a folder");
            o.out = *v;
        } else if (a == "--assets") {
            const std::string* v = value();
            if (!v || v->empty()) return CommandLineError(kCommand, "--assets needs a folder");
            o.assets = *v;
        } else {
            return CommandLineError(kCommand, "unknown option \"" + a + "\"");
        }
    }
    if (!levelsGiven) return CommandLineError(kCommand, "needs --levels A-B");
    if (o.seeds == 0) return CommandLineError(kCommand, "needs --seeds N");
    // Checked now rather than after what may be hours of runs. A folder that does not exist yet is
    // fine, because the report creates it.
    if (std::filesystem::exists(o.out) && !std::filesystem::is_directory(o.out))
        return CommandLineError(kCommand, "--out " + o.out.string() + " is not a folder");

    struct Job {
        int level, seed;
    };
    // Ordered by level, then seed: levels 1-3 with two seeds give six jobs, starting with level 1
    // seed 1 and level 1 seed 2. The results keep this order whichever run ends first.
    std::vector<Job> jobs;
    for (int level = o.first; level <= o.last; ++level)
        for (int seed = 1; seed <= o.seeds; ++seed) jobs.push_back({level, seed});
    // Never more threads than jobs. By default half the hardware threads are used, so 16 give 8;
    // the lower bound of 1 covers a single core and an unknown count reported as 0.
    const int workers = static_cast<int>(std::min<size_t>(
        jobs.size(), o.jobs > 0 ? static_cast<size_t>(o.jobs)
                                : std::max<size_t>(1, std::thread::hardware_concurrency() / 2)));
    std::error_code ec;
    // The process id keeps the folders of two balance commands running at once apart.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path(ec) / ("bvb-balance-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch, ec);
    if (ec) {
        std::fprintf(stderr, "bvb balance: cannot create %s: %s\n", scratch.string().c_str(),
                     ec.message().c_str());
        return 2;
    }

    // Sized before the threads start: each writes only the element of its own job, so no lock is
    // needed, and the vector must not grow while they run.
    std::vector<BalanceRun> runs(jobs.size());
    std::atomic<size_t> next{0};
    std::mutex progress;
    size_t done = 0;
    int failed = 0;
    const bool tty = ::isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    const auto work = [&] {
        // fetch_add hands out each index exactly once, and a thread stuck on a long level does not
        // hold up the others. Each thread stops at its first index past the end.
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            runs[i] = PlayOnce(o, jobs[i].level, jobs[i].seed, scratch);
            // Guards the two counters and the progress line. It is taken after PlayOnce, since
            // holding it during the run would make the children play one at a time.
            std::lock_guard lock(progress);
            ++done;
            if (!runs[i].finished) ++failed;
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // On a terminal one line that moves on; in a log one line per tenth.
            if (tty || done == jobs.size() || done % std::max<size_t>(1, jobs.size() / 10) == 0)
                std::fprintf(stderr, "%sbvb balance: %zu/%zu runs, %d failed, %.0f s%s",
                             tty ? "\r" : "", done, jobs.size(), failed, elapsed, tty ? "" : "\n");
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does its own share through the work() call below.
    for (int w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    // All threads must have ended before the scratch folder is removed and `runs` and `failed` are
    // read without the lock.
    for (auto& t : pool) t.join();
    if (tty) std::fputc('\n', stderr);
    std::filesystem::remove_all(scratch, ec);

    // The children got no --policy in this case, so the title names the first entry of the list,
    // which is the default.
    const std::string policy = o.policy.empty() ? AimPolicyNames().front() : o.policy;
    const std::string title = "Levels " + std::to_string(o.first) + "–" + std::to_string(o.last) +
                              ", " + std::to_string(o.seeds) + " seed(s), policy " + policy;
    std::string error;
    if (!WriteBalanceReport(o.out, runs, title, error)) {
        std::fprintf(stderr, "bvb balance: %s\n", error.c_str());
        return 2;
    }
    for (const BalanceRun& r : runs)
        if (!r.finished)
            std::fprintf(stderr, "bvb balance: level %d seed %d: %s\n", r.level, r.seed,
                         r.error.c_str());
    std::printf("bvb balance: %zu runs, %d failed; report in %s\n", runs.size(), failed,
                o.out.string().c_str());
    // Failed runs do not prevent the report; they show only in the exit status and the messages
    // above.
    return failed == 0 ? 0 : 1;
}

}  // namespace Game::BVB::Sim
