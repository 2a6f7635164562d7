// The automatic player's visit of the meta pages after a level: the puzzles page (its bubbles
// opened through the simulated rewarded ads, its full puzzles redeemed), then the redeem and
// graphs pages.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "ads/VarnelAdPlaying.h"
#include "cloud/Varnel.h"
#include "framework/Orrin.h"
#include "framework/Page/PageBase.h"
#include "framework/Page/PageManager.h"
#include "platform/GameObject.h"
#include "play/Sim/SimSession.h"
#include "progression/Ads/AdsButton.h"
#include "progression/Puzzle/PuzzleSystem.h"
#include "progression/Puzzle/PuzzlesPage.h"

namespace Game::BVB::Sim {

namespace {

constexpr std::string_view kRedeemPage = "Redeem/Prefabs/UI/RedeemDetailWindow";
constexpr std::string_view kGraphsPage = "BVB/Prefabs/UI/GraphsWindow";
constexpr std::string_view kPieceRewardPage = "Puzzle/Prefabs/RewardPuzzlePopup";
/// Frames a page may take to open, and an ad to pay, before the visit moves on.
constexpr int kPageFrames = 120;
// 3600 frames, which is one simulated minute at the default step of 1/60 second; a different step
// changes the time but not the count.
constexpr int kAdFrames = 60 * 60;

// Returns the first page at the path that is neither closed nor destroyed, or null when there is
// none or no page manager exists. Entries in the list that are already closed are passed over, so
// the steps below don't take a closing page for an open one.
std::shared_ptr<OFramework::Page::PageBase> OpenPageAt(std::string_view path) {
    auto* pages = OFramework::Orrin::PageMgr();
    if (!pages) return nullptr;
    for (const auto& page : pages->OpenPages(path))
        if (page && !page->IsClosed() && !page->IsDestroyed()) return page;
    return nullptr;
}

// Closes at most one page per call and does nothing when none is open, so callers need no check of
// their own.
void ClosePageAt(std::string_view path) {
    if (auto page = OpenPageAt(path)) page->Close();
}

}  // namespace

// A state machine that does at most one step per call and keeps its place in _visit. The usual
// path is 0, 1, then 2 and 3 in turn for each bubble with an ad, then 4, 6 and 7; step 5 replaces
// 4 when the puzzles page is absent. False lets the player carry on in the same frame.
bool SimSession::HandleVisit() {
    if (!_visit.pending) return false;
    auto* puzzles = Puzzle::PuzzleSystem::Instance();
    auto& v = _visit;
    // Counted before the switch, so a step sees 1 on its first call; a page limit of 120 therefore
    // gives up on the 121st.
    ++v.frames;
    // Steps must change through this, because the frame limits rely on the count starting again at
    // zero.
    auto next = [&v](int step) {
        v.step = step;
        v.frames = 0;
    };
    // Called when a page is requested, so the line appears even if the page then fails to open in
    // time.
    auto printPage = [this](std::string_view path) {
        _printer.Print({{"event", "page"}, {"page", std::string(path)}});
    };
    switch (v.step) {
        case 0:  // open the puzzles page
            if (!puzzles || !OFramework::Orrin::PageMgr()) {
                v.pending = false;
                return false;
            }
            OFramework::Orrin::OpenPageAsyncForget(std::string(Puzzle::PuzzlesPage::PagePath));
            printPage(Puzzle::PuzzlesPage::PagePath);
            next(1);
            return true;
        case 1: {  // wait for it, then go through its bubbles
            if (OpenPageAt(Puzzle::PuzzlesPage::PagePath)) {
                v.bubble = 0;
                next(2);
            } else if (v.frames > kPageFrames) {
                next(5);
            }
            return true;
        }
        case 2: {  // the next bubble an ad is ready for
            auto page = std::dynamic_pointer_cast<Puzzle::PuzzlesPage>(
                OpenPageAt(Puzzle::PuzzlesPage::PagePath));
            if (!page) {
                next(5);
                return true;
            }
            auto& app = *Tessik::App::Cloud::Varnel::Application();
            const std::string placement(Puzzle::PageBubble::AdPlacement);
            // The index lives in _visit and carries on across steps 2 and 3. Bubbles without a
            // button or a ready ad are skipped, not waited for.
            while (v.bubble < page->Bubbles().size()) {
                auto bubble = page->Bubbles()[v.bubble].Get();
                auto ads = bubble ? bubble->GetComponent<Marrowby::Sdk::AdsButton>() : nullptr;
                if (!ads || !Tessik::App::Ads::VarnelAdPlayingExtensions::HasRewardedVideo(
                                app, placement)) {
                    ++v.bubble;
                    continue;
                }
                // Id, units and count are saved before the click, since step 3 compares against
                // them and the bubble may have changed by then.
                v.bubbleId = bubble->Id();
                auto* puzzle = v.bubbleId > 0 ? puzzles->GetPuzzle(v.bubbleId) : nullptr;
                v.units = puzzle ? puzzle->BubbleCount() : 0;
                v.before = puzzles->MysteryRecieved();
                ads->OnClick();
                next(3);
                return true;
            }
            next(4);
            return true;
        }
        case 3: {  // the ad plays and pays; the bubble shows its replacement
            auto page = std::dynamic_pointer_cast<Puzzle::PuzzlesPage>(
                OpenPageAt(Puzzle::PuzzlesPage::PagePath));
            auto bubble = page && v.bubble < page->Bubbles().size()
                              ? page->Bubbles()[v.bubble].Get()
                              : nullptr;
            auto ads = bubble ? bubble->GetComponent<Marrowby::Sdk::AdsButton>() : nullptr;
            // Waits while the button is still attached, up to the ad limit. If the page, bubble or
            // button is gone, it goes on at once.
            if (ads && ads->IsAttached() && v.frames < kAdFrames) return true;
            // Either sign is enough: with id 12 and count 4 saved, a bubble now showing id 15 or a
            // count of 5 is opened. A missing bubble is reported as not opened.
            const bool opened =
                bubble && (bubble->Id() != v.bubbleId || puzzles->MysteryRecieved() != v.before);
            _printer.Print({{"event", "puzzle"},
                            {"what", "bubble"},
                            {"bubble", v.bubbleId},
                            {"units", v.units},
                            {"opened", opened},
                            {"next", bubble ? bubble->Id() : 0}});
            ClosePageAt(kPieceRewardPage);
            // Moves on even if the ad failed, so a replacement at the same index isn't opened in
            // this visit.
            ++v.bubble;
            next(2);
            return true;
        }
        case 4: {  // redeem one full puzzle a frame; the rewards popup is the popups' business
            auto page = OpenPageAt(Puzzle::PuzzlesPage::PagePath);
            ClosePageAt(kPieceRewardPage);
            if (page) {
                for (auto& item :
                     page->gameObject().GetComponentsInChildren<Puzzle::PuzzleItem>()) {
                    if (!item->IsRedeemable()) continue;
                    item->OnClick();
                    _printer.Print({{"event", "puzzle"}, {"what", "redeem"}});
                    // Stays in step 4, so the next call searches again from the first item; the
                    // page closes only on a call that finds none redeemable.
                    return true;
                }
                page->Close();
            }
            OFramework::Orrin::OpenPageAsyncForget(std::string(kRedeemPage), {std::any(0)});
            printPage(kRedeemPage);
            next(6);
            return true;
        }
        case 5:  // the puzzles page never opened: on to the redeem page
            OFramework::Orrin::OpenPageAsyncForget(std::string(kRedeemPage), {std::any(0)});
            printPage(kRedeemPage);
            next(6);
            return true;
        case 6:
            // A page that doesn't open in time only delays the visit.
            if (auto page = OpenPageAt(kRedeemPage); page || v.frames > kPageFrames) {
                if (page) page->Close();
                OFramework::Orrin::OpenPageAsyncForget(std::string(kGraphsPage));
                printPage(kGraphsPage);
                next(7);
            }
            return true;
        default:
            if (auto page = OpenPageAt(kGraphsPage); page || v.frames > kPageFrames) {
                if (page) page->Close();
                // This call still returns true; the player is released on the next one.
                v.pending = false;
            }
            return true;
    }
}

}  // namespace Game::BVB::Sim
