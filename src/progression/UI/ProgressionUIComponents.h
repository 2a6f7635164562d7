#pragma once

namespace Marrowby::UI {

/// Registers the game's shared UI components for templates: "Marrowby.UI.ScaleableButton",
/// "Marrowby.UI.UIScreenAdapter", "Marrowby.UI.ScaleWithScreen",
/// "Marrowby.UI.AnchorPosChangeWithScreen", "Marrowby.UI.TweenToggle",
/// "Marrowby.UI.RaycastOnlyImg" and "Game.ScrollRect1". Safe to call more than once.
void RegisterProgressionUIComponents();

}  // namespace Marrowby::UI
