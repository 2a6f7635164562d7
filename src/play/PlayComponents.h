#pragma once
/// Registration of the play's components for templates. Each group registers its own types;
/// RegisterPlayComponents runs them all. Safe to repeat.

namespace Game::BVB {

/// Controller, blocks, attackers, recycle frame, play-area input.
void RegisterCoreComponents();
/// The aiming line, the settings window and the rate popup.
void RegisterAimComponents();
/// Effects.
void RegisterVFXComponents();
/// Game page, play popups, settings window, rate popup, scene launcher.
void RegisterPlayPageComponents();

void RegisterPlayComponents();

}  // namespace Game::BVB
