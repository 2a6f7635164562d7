#pragma once
/// Registration of the play's components for templates. Each group registers its own types;
/// RegisterPlayComponents runs them all. Safe to repeat.

#include <string>

#include "platform/ComponentRegistry.h"

namespace Game::BVB {

/// Registers T under its TypeName unless it is registered already.
template <class T>
void RegisterOnce() {
    if (!Engine::ComponentRegistry::Find<T>())
        Engine::ComponentRegistry::Register<T>(std::string(T::TypeName));
}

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
