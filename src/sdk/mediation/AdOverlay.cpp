/*
 * Builds a full-screen ad from UI objects, pauses the game beneath it and runs the ad's countdown
 * on real time. Present creates the object tree, hands the view its ad and callback, saves the
 * time scale and then sets it to 0. From there Update redraws the countdown until the close button
 * or, when nobody watches, the elapsed time calls Close. Close and OnDestroy both lead to Finish,
 * which gives the time scale back and lowers the count behind IsShowing.
 */
#include "sdk/mediation/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Color.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UI/Button.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/CanvasScaler.h"
#include "platform/UI/Font.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"

namespace Sdk::Mediation {

namespace {

using Engine::Color;
using Engine::GameObject;
using Engine::Vector2;

int g_showing = 0;
std::weak_ptr<AdOverlayView> g_current;

// Placement inside the parent: anchors are fractions of its size, position and size are canvas
// units. Equal anchors give a fixed box; anchors from 0 to 1 with size 0 fill the parent.
struct Box {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 position{0, 0};
    Vector2 size{0, 0};
};

std::shared_ptr<GameObject> Node(const std::string& name, GameObject& parent, const Box& box) {
    auto go = GameObject::Create(name, &parent.transform());
    auto& rect = Engine::RectTransform::Ensure(*go);
    rect.SetAnchorMin(box.anchorMin);
    rect.SetAnchorMax(box.anchorMax);
    rect.SetPivot({0.5f, 0.5f});
    rect.SetSizeDelta(box.size);
    rect.SetAnchoredPosition(box.position);
    return go;
}

std::shared_ptr<Engine::UI::Image> Panel(GameObject& go, Color color, bool raycast = false) {
    auto image = go.AddComponent<Engine::UI::Image>();
    image->SetColor(color);
    image->SetRaycastTarget(raycast);
    return image;
}

std::shared_ptr<Engine::UI::Text> Label(GameObject& parent, const std::string& name, const Box& box,
                                        const std::string& text, int size, Color color,
                                        bool bold = true) {
    auto go = Node(name, parent, box);
    auto label = go->AddComponent<Engine::UI::Text>();
    label->SetFont(Engine::UI::Font::Find(bold ? "DejaVuSans-Bold" : "DejaVuSans"));
    label->SetFontSize(size);
    label->SetAlignment(Engine::UI::TextAnchor::MiddleCenter);
    label->SetColor(color);
    label->SetRaycastTarget(false);
    label->SetText(text);
    return label;
}

/// A colour per network, so ads from different networks look different.
Color BrandColor(const std::string& network) {
    static const Color palette[] = {{0.13f, 0.45f, 0.85f}, {0.85f, 0.27f, 0.22f},
                                    {0.18f, 0.62f, 0.38f}, {0.55f, 0.28f, 0.78f},
                                    {0.93f, 0.55f, 0.12f}, {0.10f, 0.60f, 0.68f}};
    std::size_t h = 0;
    // The hash may wrap, which unsigned arithmetic defines. "AB" gives 65 * 31 + 66 = 2081, and
    // 2081 % 6 picks entry 5; an empty name gets entry 0.
    for (char c : network) h = h * 31 + static_cast<unsigned char>(c);
    return palette[h % (sizeof palette / sizeof palette[0])];
}

// Rounds up, so 4.2 shows as "5 s" and the text does not reach "0 s" before the time is up;
// negative values are held at 0.
std::string Seconds(double s) {
    return std::to_string(static_cast<int>(std::ceil(std::max(0.0, s)))) + " s";
}

}  // namespace

bool AdOverlayPresenter::IsShowing() {
    return g_showing > 0;
}

void AdOverlayPresenter::Present(const AdPresentation& ad, std::function<void()> onClicked,
                                 std::function<void()> onClosed) {
    auto root = GameObject::Create(AdOverlayView::kObjectName);
    Engine::DontDestroyOnLoad(*root);
    Engine::RectTransform::Ensure(*root);
    auto canvas = root->AddComponent<Engine::UI::Canvas>();
    canvas->SetRenderMode(Engine::UI::RenderMode::ScreenSpaceOverlay);
    canvas->SetSortingOrder(AdOverlayView::kSortingOrder);
    auto scaler = root->AddComponent<Engine::UI::CanvasScaler>();
    scaler->SetUiScaleMode(Engine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({720, 1280});
    scaler->SetScreenMatchMode(Engine::UI::CanvasScaler::ScreenMatchMode::Expand);
    root->AddComponent<Engine::UI::GraphicRaycaster>();
    auto group = root->AddComponent<Engine::UI::CanvasGroup>();
    group->SetAlpha(0);

    // The dim takes every pointer, so nothing beneath reacts while the ad shows.
    auto dim = Node("Dim", *root, {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    Panel(*dim, {0.02f, 0.03f, 0.07f, 0.93f}, true);

    const Color brand = BrandColor(ad.networkName);
    auto card = Node("Card", *root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {620, 940}});
    Panel(*card, {0.97f, 0.96f, 0.93f, 1}, true);

    // The pivot is the centre, so the offset from the corner includes half the size: 118 - 204 / 2
    // leaves a margin of 16 on the left, 38 - 46 / 2 one of 15 at the top.
    auto tag = Node("Tag", *card, {{0, 1}, {0, 1}, {118, -38}, {204, 46}});
    Panel(*tag, {1.0f, 0.76f, 0.12f, 1});
    Label(*tag, "Text", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, "Advertisement", 22,
          {0.15f, 0.12f, 0.05f, 1});

    auto hero = Node("Hero", *card, {{0.5f, 1}, {0.5f, 1}, {0, -330}, {560, 480}});
    Panel(*hero, brand);
    Label(*hero, "Network", {{0, 0.5f}, {1, 0.5f}, {0, 40}, {0, 90}}, ad.networkName, 52,
          Color::white());
    Label(*hero, "Sponsored", {{0, 0.5f}, {1, 0.5f}, {0, -40}, {0, 50}}, "Sponsored", 28,
          {1, 1, 1, 0.8f}, false);

    const bool rewarded = ad.format == AdFormat::Rewarded;
    Label(*card, "Headline", {{0.5f, 0}, {0.5f, 0}, {0, 330}, {560, 60}},
          rewarded ? "Watch to the end for your reward" : "Discover something new today", 28,
          {0.16f, 0.17f, 0.22f, 1});

    auto cta = Node("Install", *card, {{0.5f, 0}, {0.5f, 0}, {0, 220}, {360, 88}});
    Panel(*cta, {0.16f, 0.68f, 0.34f, 1}, true);
    auto ctaButton = cta->AddComponent<Engine::UI::Button>();
    // A tap reports a click and leaves the ad open, so several taps report several clicks.
    ctaButton->onClick().AddListener([onClicked] {
        if (onClicked) onClicked();
    });
    Label(*cta, "Text", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, "Install", 36, Color::white());

    auto track = Node("Progress", *card, {{0.5f, 0}, {0.5f, 0}, {0, 120}, {540, 12}});
    Panel(*track, {0.82f, 0.82f, 0.85f, 1});
    auto fill = Node("Fill", *track, {{0, 0}, {0, 1}, {0, 0}, {0, 0}});
    Panel(*fill, brand);
    // Offsets of 0 pin the bar's edges to its anchors, which lets Refresh set the width by moving
    // the right anchor alone.
    auto& fillRect = Engine::RectTransform::Ensure(*fill);
    fillRect.SetPivot({0, 0.5f});
    fillRect.SetOffsetMin({0, 0});
    fillRect.SetOffsetMax({0, 0});

    auto view = root->AddComponent<AdOverlayView>();
    g_current = view;
    view->ad_ = ad;
    view->watched_ = watched_;
    view->start_ = Engine::Time::realtimeSinceStartup();
    view->onClosed_ = std::move(onClosed);
    view->countdown_ = Label(*card, "Countdown", {{0.5f, 0}, {0.5f, 0}, {0, 70}, {560, 50}}, "", 26,
                             {0.35f, 0.36f, 0.42f, 1}, false);
    view->progressFill_ = fillRect.self<Engine::RectTransform>();

    // Before the ad may be closed, the corner counts down; then the close button takes its place.
    view->waitText_ = Label(*card, "Wait", {{1, 1}, {1, 1}, {-48, -40}, {64, 64}}, "", 26,
                            {0.45f, 0.46f, 0.5f, 1});
    auto close = Node("Close", *card, {{1, 1}, {1, 1}, {-48, -40}, {68, 68}});
    Panel(*close, {0.12f, 0.13f, 0.17f, 1}, true);
    auto closeButton = close->AddComponent<Engine::UI::Button>();
    Label(*close, "Text", {{0, 0}, {1, 1}, {0, 0}, {0, 0}}, "\u2715", 34, Color::white());
    // A strong pointer in the listener could keep the view alive through its own button.
    std::weak_ptr<AdOverlayView> weak = view;
    closeButton->onClick().AddListener([weak] {
        if (auto v = weak.lock(); v && v->IsClosable()) v->Close();
    });
    view->closeButton = closeButton;
    close->SetActive(false);

    // Saved before the pause; the other way round 0 would be saved and the game would stay paused
    // after the ad.
    view->savedTimeScale_ = Engine::Time::timeScale();
    Engine::Time::SetTimeScale(0);
    ++g_showing;
    // Fills in the texts and chooses between wait label and close button now, before the first
    // Update.
    view->Refresh();

    // Comes in quickly, on real time (the game beneath is paused).
    card->transform().SetLocalScale({0.88f, 0.88f, 1});
    Engine::Tween::Scale(card->transform(), 1.0f, 0.25f)
        ->SetEase(Engine::Ease::OutCubic)
        ->SetUpdate(true);
    // The overlay can be gone before the 0.2 seconds are over; the getter then answers with the
    // end value and the setter does nothing.
    std::weak_ptr<Engine::UI::CanvasGroup> weakGroup = group;
    Engine::Tween::To(
        [weakGroup] {
            auto g = weakGroup.lock();
            return g ? g->alpha() : 1.0f;
        },
        [weakGroup](float a) {
            if (auto g = weakGroup.lock()) g->SetAlpha(a);
        },
        1.0f, 0.2f)
        ->SetTarget(Engine::Ref<Engine::Object>(group))
        ->SetUpdate(true);
}

std::shared_ptr<AdOverlayView> AdOverlayView::Current() {
    auto view = g_current.lock();
    return view && !view->closed_ ? view : nullptr;
}

// Measured on real time, since game time stands still while the ad shows.
bool AdOverlayView::IsClosable() const {
    return !closed_ && Engine::Time::realtimeSinceStartup() - start_ >= ad_.closableAfter;
}

void AdOverlayView::Refresh() {
    const double elapsed = Engine::Time::realtimeSinceStartup() - start_;
    const double left = ad_.duration - elapsed;
    const bool rewarded = ad_.format == AdFormat::Rewarded;
    if (auto text = countdown_.Get()) {
        if (left > 0)
            text->SetText((rewarded ? "Reward in " : "Ad ends in ") + Seconds(left));
        else
            text->SetText(rewarded ? "Reward earned - close the ad" : "Thanks for watching");
    }
    if (auto fill = progressFill_.Get()) {
        // At 6 of 15 seconds f is 0.4, or 216 of the track's 540 units. A duration of 0 shows a
        // full bar and avoids the division.
        const float f = ad_.duration > 0
                            ? static_cast<float>(std::clamp(elapsed / ad_.duration, 0.0, 1.0))
                            : 1.0f;
        fill->SetAnchorMax({f, 1});
    }
    const bool closable = IsClosable();
    if (auto wait = waitText_.Get()) {
        // Label and button share one corner, so the same flag hides one and shows the other.
        wait->gameObject().SetActive(!closable);
        if (!closable) wait->SetText(Seconds(ad_.closableAfter - elapsed));
    }
    if (auto button = closeButton.Get()) button->gameObject().SetActive(closable);
}

void AdOverlayView::Update() {
    if (closed_) return;
    Refresh();
    // Nobody watches a headless run: the ad ends when its time is up.
    if (!watched_ && Engine::Time::realtimeSinceStartup() - start_ >= ad_.duration) Close();
}

// Does not ask IsClosable; the button's listener does that before it calls, and any other caller
// ends the ad at once.
void AdOverlayView::Close() {
    Finish(true);
}

void AdOverlayView::Finish(bool destroyObject) {
    if (closed_) return;
    // Set before the rest, because destroying the object leads to OnDestroy and so back here;
    // without it the count would drop twice.
    closed_ = true;
    --g_showing;
    // When the engine is ending there may be no runtime left whose time scale could be set.
    if (Engine::Runtime::TryCurrent()) Engine::Time::SetTimeScale(savedTimeScale_);
    // Moved out first, because the view may go with its object. The callback runs last, when the
    // time scale is restored and the count lowered, so it can present another ad.
    auto done = std::move(onClosed_);
    if (!destroyObject) return;  // gone with the engine: nobody is left to tell
    Engine::Destroy(gameObject().self());
    if (done) done();
}

void AdOverlayView::OnDestroy() {
    // Destroyed without a close (the engine ends): the game must not stay paused.
    Finish(false);
}

}  // namespace Sdk::Mediation
